# Value class of every standard DXF group code, by ezdxf: one line
# "code class" (point, bin, ref, int, float, str) for the codes of the DXF
# reference's value-type ranges.
import ezdxf.lldxf.types as t

RANGES = [(0, 18), (20, 28), (30, 37), (38, 59), (60, 79), (90, 99), (100, 100), (102, 102),
          (105, 105), (110, 112), (120, 122), (130, 132), (140, 149), (160, 169), (170, 179),
          (210, 210), (220, 220), (230, 230), (270, 289), (290, 299), (300, 309), (310, 319),
          (320, 369), (370, 389), (390, 399), (400, 409), (410, 419), (420, 429), (430, 439),
          (440, 449), (450, 459), (460, 469), (470, 479), (480, 481), (999, 999), (1000, 1005),
          (1010, 1013), (1020, 1023), (1030, 1033), (1040, 1042), (1070, 1071)]

for a, b in RANGES:
    for code in range(a, b + 1):
        if t.is_point_code(code):
            c = "point"
        elif t.is_binary_data(code):
            c = "bin"
        elif code in t.POINTER_CODES or code in t.HANDLE_CODES:
            c = "ref"
        else:
            c = {int: "int", float: "float", str: "str"}[t.tag_type(code)]
        print(code, c)
