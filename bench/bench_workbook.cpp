// Workbooks as databases against their peers, every run in a process of its
// own so that its peak memory is its own:
//   write   100,000 rows x 10 columns (3 texts, 3 reals, 2 whole numbers,
//           2 dates) through db::Recordset (AddNew/Update in one
//           transaction, then close) | libxlsxwriter, constant memory
//   read    every field of that file (libxlsxwriter's) on a forward-only
//           cursor | openpyxl read-only iter_rows (Debian's python3)
//   xls     a 65,535 x 10 .xls (xlwt) read on a forward-only cursor, the
//           load into the engine included | libfreexl's bare cell walk
//   bench_workbook        runs under a temporary $TAVIK_ROOT of its own
//   bench_workbook write-db|write-xlsxwriter [rows]   one case alone, for
//                         profiling (under the caller's $TAVIK_ROOT)
// Prints time (wall clock, the median of three runs of each side taken in
// turn) and peak resident memory of each case.
#include <freexl.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/TemporaryRoot.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"

namespace {

constexpr int kRows = 100000;
constexpr int kXlsRows = 65535;

std::string text(int row, int col) { return "Texte " + std::to_string(row * 7 + col) + " de la ligne"; }
double real(int row, int col) { return row * 1.25 + col / 8.0; }
double day(int row) { return 40000 + row % 10000 + (row % 4) / 4.0; }

int writeDb(int rows)
{
    sys::createDirectories("C:\\BENCH");
    sys::deleteFile("C:\\BENCH\\NOTRE.XLSX");
    db::Connection c;
    c.open("Data Source=C:\\BENCH\\NOTRE.XLSX;");
    c.execute("CREATE TABLE T (T1 TEXT, T2 TEXT, T3 TEXT, R1 DOUBLE, R2 DOUBLE, R3 DOUBLE, I1 LONG, I2 LONG, "
              "D1 DATETIME, D2 DATETIME)");
    db::Recordset rs;
    rs.open("T", c, db::adOpenKeyset, db::adLockOptimistic, db::adCmdTable);
    c.beginTrans();
    for (int r = 0; r < rows; ++r) {
        rs.addNew();
        for (int k = 0; k < 3; ++k) rs.field(k).setValue(db::Value(text(r, k)));
        for (int k = 0; k < 3; ++k) rs.field(3 + k).setValue(db::Value(real(r, k)));
        rs.field(6).setValue(db::Value(r));
        rs.field(7).setValue(db::Value(r * 3));
        rs.field(8).setValue(db::Value(day(r)));
        rs.field(9).setValue(db::Value(day(r) + 1));
        rs.update();
    }
    c.commitTrans();
    rs.close();
    c.close();
    return 0;
}

int writeXlsxwriter(int rows)
{
    sys::createDirectories("C:\\BENCH");
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const std::string path = sys::hostPath("C:\\BENCH\\PAIR.XLSX");
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "T");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy hh:mm");
    const char* heads[] = {"T1", "T2", "T3", "R1", "R2", "R3", "I1", "I2", "D1", "D2"};
    for (int k = 0; k < 10; ++k) worksheet_write_string(ws, 0, static_cast<lxw_col_t>(k), heads[k], nullptr);
    for (int r = 0; r < rows; ++r) {
        const lxw_row_t row = static_cast<lxw_row_t>(r + 1);
        for (int k = 0; k < 3; ++k) worksheet_write_string(ws, row, static_cast<lxw_col_t>(k), text(r, k).c_str(), nullptr);
        for (int k = 0; k < 3; ++k) worksheet_write_number(ws, row, static_cast<lxw_col_t>(3 + k), real(r, k), nullptr);
        worksheet_write_number(ws, row, 6, r, nullptr);
        worksheet_write_number(ws, row, 7, r * 3, nullptr);
        worksheet_write_number(ws, row, 8, day(r), date);
        worksheet_write_number(ws, row, 9, day(r) + 1, date);
    }
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}

int readDb(const char* file, const char* table)
{
    db::Connection c;
    c.open(std::string("Data Source=C:\\BENCH\\") + file + ";Mode=Read;");
    db::Recordset rs;
    rs.open(std::string("SELECT * FROM [") + table + "]", c, db::adOpenForwardOnly, db::adLockReadOnly, db::adCmdText);
    long cells = 0;
    double sum = 0;
    const int n = rs.fieldCount();
    while (!rs.eof()) {
        for (int k = 0; k < n; ++k) {
            const db::Value& v = rs.field(k).value();
            sum += v.kind() == db::Value::Kind::Double ? v.real() : static_cast<double>(v.text().size());
            ++cells;
        }
        rs.moveNext();
    }
    std::printf("%ld cells (%g)\n", cells, sum);
    return cells > 0 ? 0 : 1;
}

int readFreexl()
{
    const std::string path = sys::hostPath("C:\\BENCH\\PAIR.XLS");
    const void* h = nullptr;
    if (freexl_open(path.c_str(), &h) != FREEXL_OK) return 1;
    freexl_select_active_worksheet(h, 0);
    unsigned rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(h, &rows, &cols);
    long cells = 0;
    double sum = 0;
    for (unsigned r = 0; r < rows; ++r)
        for (unsigned short k = 0; k < cols; ++k) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, k, &v) != FREEXL_OK) return 1;
            if (v.type == FREEXL_CELL_DOUBLE) sum += v.value.double_value;
            else if (v.type == FREEXL_CELL_INT) sum += v.value.int_value;
            else if (v.type != FREEXL_CELL_NULL) sum += static_cast<double>(std::strlen(v.value.text_value));
            ++cells;
        }
    freexl_close(h);
    std::printf("%ld cells (%g)\n", cells, sum);
    return 0;
}

const char* kOpenpyxl =
    "import sys, openpyxl\n"
    "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
    "n = 0\n"
    "for row in wb.worksheets[0].iter_rows(values_only=True):\n"
    "    for v in row:\n"
    "        n += 1\n"
    "print(n, 'cells')\n";

const char* kXlwt =
    "import sys, datetime, xlwt\n"
    "b = xlwt.Workbook()\n"
    "s = b.add_sheet('T')\n"
    "d = xlwt.easyxf(num_format_str='DD/MM/YYYY')\n"
    "for k, h in enumerate(['T1','T2','T3','R1','R2','R3','I1','I2','D1','D2']): s.write(0, k, h)\n"
    "base = datetime.date(2009, 7, 6)\n"
    "for r in range(65534):\n"
    "    for k in range(3): s.write(r + 1, k, 'Texte %d de la ligne' % (r * 7 + k))\n"
    "    for k in range(3): s.write(r + 1, 3 + k, r * 1.25 + k / 8.0)\n"
    "    s.write(r + 1, 6, r); s.write(r + 1, 7, r * 3)\n"
    "    s.write(r + 1, 8, base + datetime.timedelta(days=r % 10000), d)\n"
    "    s.write(r + 1, 9, base + datetime.timedelta(days=r % 10000 + 1), d)\n"
    "b.save(sys.argv[1])\n";

struct Run {
    double seconds = 0;
    long peakKb = 0;
    int status = 0;
};

// Runs argv (the bench itself when argv[0] is empty) and measures it.
Run measure(std::vector<std::string> argv)
{
    if (argv[0].empty()) argv[0] = "/proc/self/exe";
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        std::_Exit(127);
    }
    int status = 0;
    struct rusage use {};
    ::wait4(pid, &status, 0, &use);
    Run r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakKb = use.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return r;
}

// Each side three times, in turn, on a machine that others share: the
// median time, the largest peak, any failure.
std::pair<Run, Run> measurePair(const std::vector<std::string>& ours, const std::vector<std::string>& peer)
{
    std::vector<Run> a, b;
    for (int i = 0; i < 3; ++i) {
        a.push_back(measure(ours));
        b.push_back(measure(peer));
    }
    auto median = [](std::vector<Run> runs) {
        std::sort(runs.begin(), runs.end(), [](const Run& x, const Run& y) { return x.seconds < y.seconds; });
        Run m = runs[runs.size() / 2];
        for (const Run& r : runs) m.peakKb = std::max(m.peakKb, r.peakKb), m.status = m.status ? m.status : r.status;
        return m;
    };
    return {median(a), median(b)};
}

void report(const char* what, const Run& ours, const char* peer, const Run& theirs, double goal)
{
    std::printf("%-6s ours %8.3f s %7.1f MB | %-24s %8.3f s %7.1f MB | ratio %.2f (goal <= %.1f)%s\n", what, ours.seconds,
                ours.peakKb / 1024.0, peer, theirs.seconds, theirs.peakKb / 1024.0, ours.seconds / theirs.seconds, goal,
                ours.status || theirs.status ? "  FAILED RUN" : "");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (int status; bench::rerunUnderTemporaryRoot(argv, status)) return status;
    if (argc > 1) {
        const std::string what = argv[1];
        // A row count after the case's name: smaller runs, for profiling.
        const int rows = argc > 2 ? std::atoi(argv[2]) : kRows;
        if (what == "write-db") return writeDb(rows);
        if (what == "write-xlsxwriter") return writeXlsxwriter(rows);
        if (what == "read-db") return readDb("PAIR.XLSX", "T$");
        if (what == "read-xls") return readDb("PAIR.XLS", "T$");
        if (what == "read-freexl") return readFreexl();
        return 2;
    }
    sys::createDirectories("C:\\BENCH");
    std::printf("median of 3 runs each, in turn\n");
    std::fflush(stdout);
    const auto [wDb, wPeer] = measurePair({"", "write-db"}, {"", "write-xlsxwriter"});
    report("write", wDb, "libxlsxwriter", wPeer, 2);
    const auto [rDb, rPeer] =
        measurePair({"", "read-db"}, {"/usr/bin/python3", "-c", kOpenpyxl, sys::hostPath("C:\\BENCH\\PAIR.XLSX")});
    report("read", rDb, "openpyxl read-only", rPeer, 0.5);
    const Run made = measure({"/usr/bin/python3", "-c", kXlwt, sys::hostPath("C:\\BENCH\\PAIR.XLS")});
    if (made.status) return 1;
    const auto [xDb, xPeer] = measurePair({"", "read-xls"}, {"", "read-freexl"});
    report("xls", xDb, "libfreexl cell walk", xPeer, 5);
    return 0;
}
