/*
 * Checks what the program has set up once it starts, from the global tables down to the pixels of
 * the open window. The two Startup tests read the procedure register, the instance name and the
 * font and cursor tables without the window fixture. The MainWindowTest cases run on the fixture's
 * window and reach its widgets through globals or the object list. widgetTable() holds the
 * expected layout, and its rows are matched to that list by position, so their order matters. The
 * later cases cover name lookup, the named procedure hooks, and the first drawing of the four
 * views, both on their devices and in a screenshot.
 */
#include "window/app_setup.h"
#include "window_fixture.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstring>

namespace {

TEST(Startup, RegistersTheFifteenProceduresByName)
{
    const std::vector<std::string> expected = {
        "btn1act_ep", "btn2act_ep", "combo1act_ep", "combo2act_ep", "gra1Expose_ep", "gra1Init_ep",
        "gra2Expose_ep", "gra2Init_ep", "gra3expose_ep", "gra3init_ep", "gra4expose_ep", "gra4init_ep",
        "sli1act_ep", "sli1valueCH_ep", "wave1act_ep"};
    // Vector equality also compares order, so names() has to return the names sorted by byte
    // value: "gra1Expose_ep" comes before "gra1Init_ep". A newly registered procedure belongs at
    // its sorted place in the list, not at the end.
    EXPECT_EQ(WSCfunctionRegister::names(), expected);
}

TEST(Startup, InstanceNameAndTables)
{
    EXPECT_STREQ(WSGIappDev()->getInstanceName(), "ZirevOduvad");
    EXPECT_EQ(WSGIappLocaleSet()->getDefaultEncoding(), 21);
    const std::vector<const char*>& fonts = WSGFloadedFontData();
    // An ASSERT, because the loops below index up to 15 and would run past a shorter table.
    ASSERT_EQ(fonts.size(), 16u);
    const int heights[8] = {13, 15, 17, 19, 22, 24, 26, 34};
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(fonts[i], nullptr);
        // Only the leading height differs between the eight entries. The face name is spelled in
        // hex escapes, so the comparison is byte for byte, whatever encoding the compiler assumes
        // for the source.
        EXPECT_EQ(std::string(fonts[i]),
                  std::to_string(heights[i]) + ",0,0,0,400,0,0,0,128,3,2,1,1,\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF");
    }
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(fonts[i], nullptr);
    const std::vector<const char*>& cursors = WSGFloadedMouseCursorData();
    ASSERT_EQ(cursors.size(), 8u);
    EXPECT_STREQ(cursors[0], "0   IDC_ARROW");
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(cursors[i], nullptr);
}

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, TheWindowIs800By600At100100TitledQelm)
{
    QWidget* window = newwin000->qwidget();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(800, 600));
    EXPECT_EQ(window->pos(), QPoint(100, 100));
    EXPECT_EQ(window->windowTitle(), QString("Qelm"));
}

// One expected widget. The position of a row in the table is as much a part of the expectation as
// its fields, since the test pairs rows with the object list by index.
struct WidgetRow {
    const char* className;
    const char* name;
    int x, y, width, height; // -1: the toolkit's default
    const char* label;       // nullptr: none
    // Each tuple is procedure name, trigger number, function name, in the order in which the
    // widget reports its procedures. In {"act_ep", 2, "wave1act_ep"} the 2 is WSEV_ACTIVATE, the
    // value the hook test below hears.
    std::vector<std::tuple<std::string, int, std::string>> procedures;
};

const std::vector<WidgetRow>& widgetTable()
{
    // Built on the first call and kept, so references to its rows stay valid throughout the loop
    // that uses them.
    static const std::vector<WidgetRow> rows = {
        {"WSCvbtn", "newvbtn_000", 10, 8, 120, -1, "select WAVE", {{"act_ep", 2, "wave1act_ep"}}},
        {"WSCvdrawingArea", "newvdra_001", 140, 10, 650, 100, nullptr, {{"init_ep", 0, "gra1Init_ep"}, {"expose_ep", 9, "gra1Expose_ep"}}},
        {"WSCvslider", "newvsli_000", 140, 115, 650, 15, nullptr, {{"valueCH_ep", 3, "sli1valueCH_ep"}, {"act_ep", 2, "sli1act_ep"}}},
        {"WSCvdrawingArea", "newvdra_002", 140, 135, 650, 100, nullptr, {{"init2_ep", 0, "gra2Init_ep"}, {"expose2_ep", 9, "gra2Expose_ep"}}},
        {"WSCvlabel", "newvlab_000", 10, 40, 120, -1, "name", {}},
        {"WSCvlabel", "newvlab_005", 10, 70, 120, -1, "sample freq", {}},
        {"WSCvlabel", "newvlab_011", 10, 100, 120, -1, "bits per sample", {}},
        {"WSCvlabel", "newvlab_012", 10, 130, 120, -1, "points", {}},
        {"WSCvlabel", "newvlab_013", 10, 160, 120, -1, "position", {}},
        {"WSCcomboBox", "newcomb_000", 10, 190, 58, 20, "1024", {{"act_ep", 2, "combo1act_ep"}}},
        {"WSCvdrawingArea", "newvdra_000", 10, 260, 388, 330, nullptr, {{"init_ep", 0, "gra3init_ep"}, {"expose_ep", 9, "gra3expose_ep"}}},
        {"WSCvdrawingArea", "newvdra_003", 402, 260, 388, 330, nullptr, {{"init_ep", 0, "gra4init_ep"}, {"expose_ep", 9, "gra4expose_ep"}}},
        {"WSCvlabel", "newvlab_002", 10, 240, 388, 18, "time-frequency power", {}},
        {"WSCvlabel", "newvlab_007", 402, 240, 388, 18, "time-frequency phase", {}},
        {"WSCvbtn", "newvbtn_001", 10, 214, 58, 22, "back", {{"act_ep", 2, "btn1act_ep"}}},
        {"WSCvbtn", "newvbtn_002", 73, 214, 58, 22, "forw", {{"act_ep", 2, "btn2act_ep"}}},
        {"WSCcomboBox", "newcomb_001", 72, 190, 58, 20, "64", {{"act_ep", 2, "combo2act_ep"}}},
    };
    return rows;
}

TEST_F(MainWindowTest, SeventeenWidgetsWithTheirPlacesTextsAndProcedures)
{
    const std::vector<WSCbase*>& objects = WSGIappObjectList()->all();
    // The window itself plus the 17 rows. The window comes first, which is why row i is compared
    // with objects[i + 1] below.
    ASSERT_EQ(objects.size(), 18u);
    EXPECT_STREQ(objects[0]->getInstanceName(), "newwin000");
    for (std::size_t i = 0; i < widgetTable().size(); ++i) {
        const WidgetRow& row = widgetTable()[i];
        // Adds the widget's name to a failure inside this pass; the checks alone would not tell
        // which row failed.
        SCOPED_TRACE(row.name);
        WSCbase* widget = objects[i + 1];
        EXPECT_STREQ(widget->getClassName(), row.className);
        EXPECT_STREQ(widget->getInstanceName(), row.name);
        // Lookup by class and name must lead to the very object found by position, not to a
        // lookalike.
        EXPECT_EQ(WSGIappObjectList()->getInstance(row.className, row.name), widget);
        EXPECT_STREQ(widget->getProperty(WSNname).getString(), row.name);
        EXPECT_STREQ(widget->getProperty(WSNvis).getString(), "1");
        const QRect geometry = widget->qwidget()->geometry();
        EXPECT_EQ(geometry.x(), row.x);
        EXPECT_EQ(geometry.y(), row.y);
        EXPECT_EQ(geometry.width(), row.width);
        // A row with -1 leaves the height to the toolkit, which may vary with font and style, so
        // nothing is compared.
        if (row.height >= 0) {
            EXPECT_EQ(geometry.height(), row.height);
        }
        EXPECT_TRUE(widget->qwidget()->isVisible());
        EXPECT_EQ(std::string(widget->getProperty(WSNlabelString).getString()), row.label ? row.label : "");
        // Gathers what the widget has bound into the table's tuple form, so that one comparison
        // covers number, order and content. A label with no procedures must give an empty list.
        std::vector<std::tuple<std::string, int, std::string>> bound;
        for (const auto& procedure : widget->procedures())
            bound.emplace_back(procedure->getName(), procedure->getTrigger(), procedure->getFunctionName());
        EXPECT_EQ(bound, row.procedures);
    }
    EXPECT_STREQ(newcomb_000->getProperty(WSNmenuItems).getString(), "512,1024,2048,4096");
    EXPECT_STREQ(newcomb_001->getProperty(WSNmenuItems).getString(), "32,64,128");
    EXPECT_STREQ(newcomb_000->getProperty(WSNfont).getString(), "12");
    EXPECT_STREQ(newcomb_001->getProperty(WSNfont).getString(), "");
}

TEST_F(MainWindowTest, LookupByAnUnknownNameOrClassFindsNothing)
{
    EXPECT_EQ(WSGIappObjectList()->getInstance("WSCvlabel", "newvlab_999"), nullptr);
    // newvlab_000 exists, but as a WSCvlabel: a right name under the wrong class must not match.
    EXPECT_EQ(WSGIappObjectList()->getInstance("WSCvslider", "newvlab_000"), nullptr);
    // The cast checks the object's class: a button gives null, while a drawing area seen through
    // its base pointer gives the same address back.
    EXPECT_EQ(WSGFcast<WSCvdrawingArea>(newvbtn_000), nullptr);
    EXPECT_EQ(WSGFcast<WSCvdrawingArea>(static_cast<WSCbase*>(newvdra_000)), newvdra_000);
}

TEST_F(MainWindowTest, EverySubscriberOfTheProcedureHooksIsHeard)
{
    std::string heard;
    // Makes a hook that appends its name and the trigger to heard, such as "a2 ". The hook holds
    // heard by reference, so it must be removed before this test returns.
    const auto observer = [&heard](const char* name) {
        return [&heard, name](WSCbase*, int trigger) { heard += std::string(name) + std::to_string(trigger) + " "; };
    };
    WSGFsetProcedureObserver("first", observer("a"));
    WSGFsetProcedureObserver("second", observer("b"));
    WSGFsetProcedureObserver("third", observer("c"));
    newvbtn_001->execProcedure(WSEV_ACTIVATE);
    EXPECT_EQ(heard, "a2 b2 c2 ");

    // Setting a subscriber's hook again replaces only that one; an empty one removes it.
    heard.clear();
    WSGFsetProcedureObserver("first", observer("A"));
    WSGFsetProcedureObserver("second", nullptr);
    newvbtn_001->execProcedure(WSEV_ACTIVATE);
    // Setting "first" again also moves it behind "third", so c is heard before A.
    EXPECT_EQ(heard, "c2 A2 ");

    // Any guard that says no skips the procedures, and the observers too.
    heard.clear();
    bool secondSays = true;
    WSGFsetProcedureGuard("first", [](WSCbase*, int) { return true; });
    // The guard reads secondSays through a reference, so flipping the variable changes its answer
    // without registering it again.
    WSGFsetProcedureGuard("second", [&secondSays](WSCbase*, int) { return secondSays; });
    secondSays = false;
    newvbtn_001->execProcedure(WSEV_ACTIVATE);
    EXPECT_EQ(heard, "");
    secondSays = true;
    newvbtn_001->execProcedure(WSEV_ACTIVATE);
    EXPECT_EQ(heard, "c2 A2 ");

    // The hooks outlive the test unless removed, and they refer to its local variables. The checks
    // above are all EXPECTs, so a failed one still reaches this clean-up.
    for (const char* subscriber : {"first", "second", "third"}) {
        WSGFsetProcedureObserver(subscriber, nullptr);
        WSGFsetProcedureGuard(subscriber, nullptr);
    }
}

TEST_F(MainWindowTest, ViewsStartWithTheirEmptyScales)
{
    // Wave views: white, black axis and zero line. Maps: black, light-grey axes, no ticks yet.
    for (WSDmwindowDev* wave : {mdev, mdev2}) {
        // Stops here on a missing device, since the calls below go through the pointer.
        ASSERT_NE(wave, nullptr);
        EXPECT_EQ(wave->width(), 650);
        EXPECT_EQ(wave->height(), 100);
        EXPECT_EQ(wave->pixelAt(0, 0), 0xffffffu);
        // The zero line runs at half the height, y 50 of 100. It is black at x 19 and 631 and has
        // ended at 632, so the two pixels at the right pin down its last column.
        EXPECT_EQ(wave->pixelAt(19, 50), 0x000000u);
        EXPECT_EQ(wave->pixelAt(631, 50), 0x000000u);
        EXPECT_EQ(wave->pixelAt(632, 50), 0xffffffu);
    }
    for (WSDmwindowDev* map : {mdev3, mdev4}) {
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->width(), 388);
        EXPECT_EQ(map->height(), 330);
        EXPECT_EQ(map->pixelAt(11, 9), 0xf0f0f0u);
        EXPECT_EQ(map->pixelAt(8, 307), 0x000000u); // no 1 kHz tick
        EXPECT_EQ(map->pixelAt(100, 100), 0x000000u);
    }
    // What the areas show is their device.
    EXPECT_EQ(pixels(newvdra_001->getdev()), pixels(mdev));
    EXPECT_EQ(pixels(newvdra_000->getdev()), pixels(mdev3));
}

TEST_F(MainWindowTest, ScreenshotOfTheStartedWindow)
{
    // Renders the widget and its children into an image, so the check does not depend on what else
    // is on the screen.
    const QImage shot = newwin000->qwidget()->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(800, 600));
    // The drawing areas appear in the screenshot where the table puts them.
    EXPECT_EQ(shot.pixelColor(140 + 19, 10 + 50), QColor(0, 0, 0));
    // Coordinates are the area's corner from widgetTable() plus a point inside it: 140 + 300 and
    // 10 + 20 lie in newvdra_001, away from its axis and zero line.
    EXPECT_EQ(shot.pixelColor(140 + 300, 10 + 20), QColor(255, 255, 255));
    EXPECT_EQ(shot.pixelColor(10 + 11, 260 + 100), QColor(240, 240, 240));
    EXPECT_EQ(shot.pixelColor(402 + 100, 260 + 100), QColor(0, 0, 0));
    // The image stays in the build directory after the run, where it can be looked at.
    const std::string path = std::string(QELM_BINARY_DIR) + "/startup-window.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(path)));
}

} // namespace
