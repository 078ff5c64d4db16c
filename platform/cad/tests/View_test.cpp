// The pictures of the CAD host: the SVG picture of a view, read back with
// Python's xml.etree and rendered by rsvg-convert, and plots read back by
// pdfinfo, pdftoppm and tiffinfo.
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Display.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Objects.h"
#include "platform/cad/Plot.h"
#include "platform/cad/SysVars.h"
#include "platform/cad/tests/Fixture.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "testsupport/child.h"

// Fontconfig, under cairo, keeps caches for the life of the process.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

namespace {

using cadtest::hostPath;
using cadtest::shell;
using cadtest::winPath;

// A circle with a label, drawn through the display context as a plug-in's
// drawable would.
class Marker : public cad::Drawable {
public:
    bool worldDraw(cad::DrawContext* ctx) const override
    {
        ctx->subEntityTraits().setColor(1);
        ctx->geometry().circle({100, 100, 0}, 10, cad::kZAxis);
        ctx->geometry().text({90, 80, 0}, cad::kZAxis, cad::kXAxis, 5, 1, 0, u"repère");
        return true;
    }
};

// The host's command line goes to the test's output.
void showCommandLine()
{
    cad::setOutputSink([](std::u16string_view t) { std::fputs(sys::toUtf8(sys::fromUtf16(t)).c_str(), stderr); });
    sys::createDirectories(winPath(""));
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

size_t countPrefix(const std::vector<std::string>& ls, const std::string& prefix)
{
    size_t n = 0;
    for (const auto& l : ls) n += l.rfind(prefix, 0) == 0;
    return n;
}

TEST(CadPicture, SvgOfTheFixtureDrawingReadsBackAndRenders)
{
    showCommandLine();
    cad::newDocument();
    cad::Database* db = cad::workingDatabase();
    cadtest::fillSample(db);
    cadtest::append(db, new cad::Line({-100, 0, 0}, {100, 0, 0}));
    // A view of 400 units high centred on (50, 25): 900 / 400 pixels a unit.
    cad::ViewState v = cad::currentView();
    v.center = {50, 25, 0};
    v.height = 400;
    cad::setCurrentView(v);
    Marker marker;
    ASSERT_TRUE(cad::addTransient(&marker, cad::TransientMode::Main, 0));
    ASSERT_EQ(cad::writeViewSvg(winPath("vue.svg")), cad::RTNORM);
    ASSERT_TRUE(cad::eraseTransient(&marker));

    int status = 0;
    const std::string out = cadtest::python("svg_summary.py", {hostPath("vue.svg")}, &status);
    ASSERT_EQ(status, 0) << out;
    const auto ls = lines(out);
    EXPECT_EQ(ls.at(0), "svg 1600.00 900.00");
    // One group per visible entity of model space; the layer that is off
    // shows nothing.
    for (const char* type : {"g LINE ", "g CIRCLE ", "g ARC ", "g TEXT ", "g MTEXT ", "g INSERT ", "g HATCH ",
                             "g LWPOLYLINE ", "g POLYLINE ", "g ELLIPSE ", "g SPLINE "})
        EXPECT_GE(countPrefix(ls, type), 1u) << type << "\n" << out;
    EXPECT_EQ(out.find("\xc3\x89teint"), std::string::npos) << out;
    // The line along the x axis: x = 800 + (x - 50) * 2.25, y = 450 + (25 - 0) * 2.25.
    EXPECT_NE(out.find("g LINE 0 1 path path M462.50 506.25L912.50 506.25"), std::string::npos) << out;
    // The block reference carries its attribute's text.
    bool insertWithText = false;
    for (const auto& l : ls)
        if (l.rfind("g INSERT ", 0) == 0 && l.find("text") != std::string::npos) insertWithText = true;
    EXPECT_TRUE(insertWithText) << out;
    // The drawable: its circle in the transient graphics, r = 10 * 2.25.
    EXPECT_NE(out.find("provisoire circle 912.50 281.25 22.50"), std::string::npos) << out;
    EXPECT_NE(out.find("provisoire text"), std::string::npos) << out;

    // A renderer reads the picture without error.
    const std::string r = shell("rsvg-convert -o '" + hostPath("vue.png") + "' '" + hostPath("vue.svg") + "'", &status);
    EXPECT_EQ(status, 0) << r;
    EXPECT_TRUE(sys::fileExists(winPath("vue.png")));
    cad::shutdownHost();
}

// The graphics model of a document's views: linetypes drawn as dashes, or
// every curve continuous when they are switched off; a side database,
// which no view shows, has no model.
TEST(CadPicture, TheViewsModelShowsLinetypesOrNot)
{
    showCommandLine();
    cad::newDocument();
    cad::Database* db = cad::workingDatabase();
    cadtest::fillSample(db);
    auto* l = new cad::Line({0, 0, 0}, {50, 0, 0});
    l->setLinetype(db->recordId(cad::kLinetypeTable, u"TIRETS"));
    cadtest::append(db, l);
    cad::ViewState v = cad::currentView();
    v.center = {25, 0, 0};
    v.height = 100;
    cad::setCurrentView(v);
    cad::GsModel* m = cad::gsModel(db);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->linetypesEnabled());
    auto tirets = [] {
        std::string svg;
        EXPECT_TRUE(cad::viewSvg(svg));
        size_t n = 0;
        for (size_t k = 0; (k = svg.find("stroke-dasharray", k)) != std::string::npos; ++k) ++n;
        return n;
    };
    EXPECT_GE(tirets(), 1u);
    m->enableLinetypes(false);
    EXPECT_EQ(tirets(), 0u);
    m->enableLinetypes(true);
    EXPECT_GE(tirets(), 1u);
    cad::Database autre;
    EXPECT_EQ(cad::gsModel(&autre), nullptr);
    EXPECT_EQ(cad::gsModel(nullptr), nullptr);
    cad::shutdownHost();
}

// A plot configuration of the test under C:\TAVIK_32\PLOTTERS\.
void writeConfig(const std::string& name, const std::string& body)
{
    sys::createDirectories("C:\\TAVIK_32\\PLOTTERS");
    ASSERT_TRUE(sys::replaceFile("C:\\TAVIK_32\\PLOTTERS\\" + name, body));
}

// Sets the plot settings of the model's layout.
template <class Fn>
void editLayout(Fn&& fn)
{
    cad::ObjectPtr<cad::Layout> l(cad::activeLayoutId(cad::workingDatabase()), cad::OpenMode::Write);
    ASSERT_TRUE(l);
    fn(l.get(), cad::plotSettingsValidator());
}

// The dark columns of the middle row of a PGM picture (P5, 8 bits).
std::pair<int, int> darkSpan(const std::string& pgm, int row)
{
    std::istringstream in(pgm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    const size_t start = static_cast<size_t>(in.tellg());
    int first = -1, last = -1;
    for (int x = 0; x < w && row < h; ++x)
        if (static_cast<unsigned char>(pgm[start + static_cast<size_t>(row) * w + x]) < 128) {
            if (first < 0) first = x;
            last = x;
        }
    return {first, last};
}

// The grey picture (PGM) of the first page of a PDF file at 10 pixels a
// millimetre, rendered by pdftoppm; a TIFF file goes through tiff2pdf
// first, which takes the page size from the resolution.
std::string greyOfPdf(const std::string& name)
{
    int status = 0;
    const std::string out = shell("pdftoppm -r 254 -gray '" + hostPath(name + ".pdf") + "' '" + hostPath(name) + "'", &status);
    EXPECT_EQ(status, 0) << out;
    return tavik::test::readHostFile(hostPath(name + "-1.pgm"));
}

std::string greyOfTiff(const std::string& name)
{
    int status = 0;
    const std::string out = shell("tiff2pdf -o '" + hostPath(name + ".pdf") + "' '" + hostPath(name + ".tif") + "'", &status);
    EXPECT_EQ(status, 0) << out;
    return greyOfPdf(name);
}

TEST(CadPlot, PdfHasThePaperAndTheScale)
{
    writeConfig("T_PDF.PC3",
                "[PLOTTER]\r\nFORMAT=PDF\r\nMEDIA=ISO_A4\r\n[MEDIA]\r\nISO_A3=A3,297,420\r\nISO_A4=A4,210,297\r\n");
    showCommandLine();
    cad::newDocument();
    cad::Database* db = cad::workingDatabase();
    cadtest::append(db, new cad::Line({0, 100, 0}, {100, 100, 0}));
    auto* label = new cad::Text();
    label->setPosition({0, 150, 0});
    label->setHeight(10);
    label->setTextString(u"Parcelle n° 12");
    cadtest::append(db, label);
    editLayout([](cad::Layout* l, cad::PlotSettingsValidator* v) {
        ASSERT_EQ(v->setPlotCfgName(l, u"T_PDF.PC3"), cad::eOk);
        std::vector<std::u16string> names;
        ASSERT_EQ(v->canonicalMediaNameList(l, names), cad::eOk);
        EXPECT_EQ(names, (std::vector<std::u16string>{u"ISO_A3", u"ISO_A4"}));
        EXPECT_EQ(v->getLocaleMediaName(l, u"ISO_A3"), u"A3");
        EXPECT_EQ(v->setCanonicalMediaName(l, u"ISO_B5"), cad::eInvalidInput);
        ASSERT_EQ(v->setPlotType(l, cad::PlotType::Window), cad::eOk);
        ASSERT_EQ(v->setPlotWindowArea(l, 0, 0, 200, 200), cad::eOk);
        ASSERT_EQ(v->setCustomPrintScale(l, 1, 2), cad::eOk);  // 1 mm for 2 units
        ASSERT_EQ(v->setPlotCentered(l, false), cad::eOk);
        ASSERT_EQ(v->setPlotOrigin(l, 10, 20), cad::eOk);
    });
    ASSERT_EQ(cad::plotToFile(nullptr, winPath("plan.pdf")), cad::RTNORM);
    int status = 0;
    const std::string info = shell("pdfinfo '" + hostPath("plan.pdf") + "'", &status);
    ASSERT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    // At 254 dpi (10 pixels a millimetre) the line runs from x = 10 mm to
    // 60 mm, 20 + 50 = 70 mm above the bottom of the 297 mm page.
    // The text is text in the PDF file.
    const std::string words = shell("pdftotext '" + hostPath("plan.pdf") + "' -", &status);
    EXPECT_NE(words.find("Parcelle n\xc2\xb0 12"), std::string::npos) << words;
    const std::string pgm = greyOfPdf("plan");
    const auto span = darkSpan(pgm, 2970 - 700);
    EXPECT_NEAR(span.first, 100, 3);
    EXPECT_NEAR(span.second, 600, 3);
    EXPECT_EQ(darkSpan(pgm, 2970 - 720).first, -1);  // 2 mm above: nothing
    cad::shutdownHost();
}

TEST(CadPlot, TiffHasThePaperTheResolutionAndFitsTheWindow)
{
    writeConfig("T_TIF.PC3", "[PLOTTER]\r\nFORMAT=TIFF\r\nDPI=200\r\n[MEDIA]\r\nBANDE=Bande,100,50\r\n");
    showCommandLine();
    cad::newDocument();
    cad::Database* db = cad::workingDatabase();
    cadtest::append(db, new cad::Line({1000, 2025, 0}, {1400, 2025, 0}));
    editLayout([](cad::Layout* l, cad::PlotSettingsValidator* v) {
        ASSERT_EQ(v->setPlotType(l, cad::PlotType::Window), cad::eOk);
        ASSERT_EQ(v->setPlotWindowArea(l, 1000, 2000, 1400, 2200), cad::eOk);
        ASSERT_EQ(v->setPlotCentered(l, true), cad::eOk);
        ASSERT_EQ(v->setStdScaleType(l, cad::kScaleToFit), cad::eOk);
    });
    // The configuration given to the plot, not set on the layout.
    ASSERT_EQ(cad::plotToFile(nullptr, winPath("bande.tif"), u"T_TIF.PC3"), cad::RTNORM);
    int status = 0;
    const std::string info = shell("tiffinfo '" + hostPath("bande.tif") + "'", &status);
    ASSERT_EQ(status, 0) << info;
    // 100 × 50 mm at 200 dpi.
    EXPECT_NE(info.find("Image Width: 787 Image Length: 394"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 200, 200 pixels/inch"), std::string::npos) << info;
    // Fitted: 400 × 200 units on 100 × 50 mm (0.25 mm a unit), the line
    // 6.25 mm up, across the whole sheet.
    const std::string pgm = greyOfTiff("bande");
    const auto span = darkSpan(pgm, 500 - 63);
    EXPECT_LE(span.first, 3);
    EXPECT_GE(span.second, 996);
    EXPECT_EQ(darkSpan(pgm, 500 - 90).first, -1);

    // A configuration that does not exist fails with a line.
    EXPECT_EQ(cad::plotToFile(nullptr, winPath("x.tif"), u"ABSENT.PC3"), cad::RTERROR);
    EXPECT_FALSE(sys::fileExists(winPath("x.tif")));
    cad::shutdownHost();
}

// An image turned 30° is plotted after a view twist of -30°, the window
// being the image's own extent: the image fills the sheet. The same plot
// as PNG and as SVG has the sheet's size.
TEST(CadPlot, TurnedImageFillsTheSheetInEveryFormat)
{
    showCommandLine();
    int status = 0;
    cadtest::python("png_make.py", {hostPath("rouge.png"), "4", "2", "ff0000"}, &status);
    ASSERT_EQ(status, 0);
    writeConfig("T_TIF.PC3", "[PLOTTER]\r\nFORMAT=TIFF\r\nDPI=200\r\n[MEDIA]\r\nBANDE=Bande,100,50\r\n");
    writeConfig("T_PNG.PC3", "[PLOTTER]\r\nFORMAT=PNG\r\nDPI=100\r\n[MEDIA]\r\nBANDE=Bande,100,50\r\n");
    writeConfig("T_SVG.PC3", "[PLOTTER]\r\nFORMAT=SVG\r\n[MEDIA]\r\nBANDE=Bande,100,50\r\n");
    cad::newDocument();
    cad::Database* db = cad::workingDatabase();
    const double c = std::cos(cad::kPi / 6), s = std::sin(cad::kPi / 6);
    const cad::Point3 p{1000, 2000, 0};
    const cad::Vector3 u{25 * c, 25 * s, 0}, v{-25 * s, 25 * c, 0};  // one pixel: 25 units
    {
        auto* def = new cad::RasterImageDef();
        def->setSourceFileName(sys::toUtf16(winPath("rouge.png")));
        def->setSize(4, 2);
        cad::ObjectId defId;
        ASSERT_EQ(db->addObject(defId, def, db->namedObjectsDictionaryId()), cad::eOk);
        auto* img = new cad::RasterImage();
        img->setImageDefId(defId);
        img->setImageSize(4, 2);
        img->setOrientation(p, u * 4, v * 2);
        cadtest::append(db, img);
    }
    cad::ViewState view = cad::currentView();
    view.twist = -std::atan2(u.y, u.x);
    cad::setCurrentView(view);
    cad::Point3 a, b;
    ASSERT_EQ(cad::trans(p, 0, 2, false, a), cad::RTNORM);
    ASSERT_EQ(cad::trans(p + u * 4 + v * 2, 0, 2, false, b), cad::RTNORM);
    editLayout([&](cad::Layout* l, cad::PlotSettingsValidator* val) {
        ASSERT_EQ(val->setPlotWindowArea(l, a.x, a.y, b.x, b.y), cad::eOk);
        ASSERT_EQ(val->setPlotCentered(l, true), cad::eOk);
        ASSERT_EQ(val->setPlotRotation(l, cad::PlotRotation::k0degrees), cad::eOk);
        ASSERT_EQ(val->setPlotType(l, cad::PlotType::Window), cad::eOk);
        ASSERT_EQ(val->setStdScaleType(l, cad::kScaleToFit), cad::eOk);
    });
    ASSERT_EQ(cad::plotToFile(nullptr, winPath("img.tif"), u"T_TIF.PC3"), cad::RTNORM);
    const std::string pgm = greyOfTiff("img");
    for (int row : {5, 250, 495}) {
        const auto span = darkSpan(pgm, row);
        EXPECT_LE(span.first, 5) << row;
        EXPECT_GE(span.second, 994) << row;
    }

    ASSERT_EQ(cad::plotToFile(nullptr, winPath("img.png"), u"T_PNG.PC3"), cad::RTNORM);
    EXPECT_EQ(cadtest::python("png_make.py", {"--info", hostPath("img.png")}, &status), "394 197 100\n");
    ASSERT_EQ(cad::plotToFile(nullptr, winPath("img.svg"), u"T_SVG.PC3"), cad::RTNORM);
    const std::string svg = cadtest::python("svg_summary.py", {hostPath("img.svg")}, &status);
    EXPECT_EQ(svg.substr(0, svg.find('\n')), "svg 100.00mm 50.00mm") << svg;
    EXPECT_NE(svg.find("g IMAGE 0 1 image image 4 2"), std::string::npos) << svg;
    cad::shutdownHost();
}

}  // namespace
