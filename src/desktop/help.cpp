/*
 * The help texts and menus are put together from the command table and two tables kept here, one
 * of gestures and one of controls. The keys sheet lists the commands, then the gestures; a tooltip
 * joins a control's text with the keys of the commands it names. The device submenus ask the sound
 * service for its devices each time they open. A choice made there takes effect at once and is
 * written to the settings, from which installDeviceChoices hands it back to the sound service.
 */
#include "desktop/help.h"

#include "audio/sound_service.h"
#include "desktop/command_table.h"
#include "import/excerpt.h"
#include "procs/dialogs.h"
#include "procs/proc_common.h"
#include "toolkit/ws.h"
#include "window/newwin000.h"

#include <QActionGroup>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// Gestures that are no key of the table.
const struct {
    // Stands in the key column of the sheet, so a text of 22 characters or more pushes its
    // description out of line.
    const char* gesture;
    const char* does;
} kGestures[] = {
    {"Enter, Return", "Press the focused button"},
    {"Tab", "Go through the controls as they are laid out"},
    {"Drag the slider", "Move the segment; the maps follow when you let go"},
    {"Mouse wheel", "Choose in a selector that has the focus"},
    {"Hold the mouse still", "Over a waveform: the sample, its value and level; over a map: time, frequency, power and phase"},
    {"Drop a file", "Open it, as if chosen with Ctrl+O; import it when Ctrl+O would refuse it"},
    {"Click the overview", "Take the half second centred on that moment of the file"},
    {"Drag the overview's band", "Move the held half second; the maps follow when you let go"},
    {"Wheel over the overview", "Zoom about the mouse, from the whole file down to 5 ms a column; drag its time axis to pan"},
    {"Right-click", "The menu of commands"},
    {"Right-click, Sound output", "Choose where the sound goes: the sound server's outputs, its default first"},
    {"Right-click, Sound input", "Choose where Ctrl+R and Ctrl+L listen: the server's inputs, its default first"},
};

// What each control does, and the commands whose keys do it (or what they do, after the keys).
const struct {
    const char* className;
    // Together with the class name this is what findWidget looks the control up by.
    const char* instanceName;
    const char* tip;
    // These must be spelled as the names in the command table, since keysOf finds the keys by
    // name.
    std::initializer_list<const char*> commands;
    // Follows the keys directly, so it brings its own leading space, as in "(Left, Right step one
    // sample)". It is used only when commands is not empty.
    const char* keysDo;
} kTooltips[] = {
    {WSCvbtn::kClassName, "newvbtn_000", "Open a WAV file", {"Open a WAV file"}, ""},
    {WSCvslider::kClassName, "newvsli_000", "Position of the segment: drag it; the maps follow when you let go",
     {"Step back one sample", "Step forward one sample"}, " step one sample"},
    {WSCcomboBox::kClassName, "newcomb_000", "Segment length in samples", {}, ""},
    {WSCcomboBox::kClassName, "newcomb_001", "Frame length in samples (sets the segment length back to 1024)", {}, ""},
    {WSCvbtn::kClassName, "newvbtn_001", "One sample back", {"Step back one sample"}, ""},
    {WSCvbtn::kClassName, "newvbtn_002", "One sample forward", {"Step forward one sample"}, ""},
};

// Both the device menus and installDeviceChoices use these setting names; changing one loses the
// choice kept under the old name.
constexpr const char* kOutputSetting = "sound/output";
constexpr const char* kInputSetting = "sound/input";

// A submenu of the server's devices, listed when it opens, the one in use checked; a choice is
// kept between runs by the device's name.
void addDeviceMenu(QMenu& menu, const char* title, std::vector<sound::Device> (*list)(), std::string (*chosen)(),
                   void (*choose)(const std::string&), const char* setting)
{
    QMenu* devices = menu.addMenu(QString::fromUtf8(title));
    // The submenu is also the connection's context, so the captured pointer cannot outlive it. The
    // other captures are function pointers and a string constant.
    QObject::connect(devices, &QMenu::aboutToShow, devices, [devices, list, chosen, choose, setting] {
        // The entries are built anew at each opening, so devices that came or went since the last
        // time are shown correctly.
        devices->clear();
        const std::vector<sound::Device> found = list();
        if (found.empty()) {
            // A disabled entry tells why the submenu has nothing to choose.
            devices->addAction(QStringLiteral("No sound server"))->setEnabled(false);
            return;
        }
        // The chosen device may be missing from the list, for instance when it was unplugged; the
        // check mark then goes to the first entry.
        const bool chosenThere = std::any_of(found.begin(), found.end(), [&](const sound::Device& d) { return d.name == chosen(); });
        // An action group is exclusive by default, so checking one entry unchecks the others.
        auto* group = new QActionGroup(devices);
        for (std::size_t i = 0; i < found.size(); ++i) {
            const sound::Device& device = found[i];
            // The first device is labelled the default, which relies on the list putting the
            // server's default first.
            QAction* action = devices->addAction(QString::fromStdString(device.description + (i == 0 ? " (default)" : "")));
            action->setCheckable(true);
            action->setChecked(chosenThere ? device.name == chosen() : i == 0);
            group->addAction(action);
            // The name is copied into the handler because the device list is gone by the time an
            // entry is chosen.
            QObject::connect(action, &QAction::triggered, [name = device.name, choose, setting] {
                choose(name);
                WSGFkeepSetting(setting, name);
            });
        }
    });
}

} // namespace

std::unique_ptr<QMenu> makeContextMenu(const View* pointed)
{
    auto menu = std::make_unique<QMenu>();
    for (const Command& command : commandTable()) {
        // The commands left out here still work by key and are still listed in the keys sheet.
        if (!command.inMenu)
            continue;
        addCommandEntry(*menu, command, pointed);
    }
    menu->addSeparator();
    addSoundDeviceMenus(*menu);
    return menu;
}

void addSoundDeviceMenus(QMenu& menu)
{
    addDeviceMenu(menu, "Sound output", sound::outputs, sound::chosenOutput, sound::chooseOutput, kOutputSetting);
    addDeviceMenu(menu, "Sound input", sound::inputs, sound::chosenInput, sound::chooseInput, kInputSetting);
}

void installDeviceChoices()
{
    // The kept name is passed on without checking that the device exists.
    sound::chooseOutput(WSGFsetting(kOutputSetting));
    sound::chooseInput(WSGFsetting(kInputSetting));
}

std::string keysSheetText()
{
    std::string text;
    const auto line = [&text](const std::string& key, const char* does) {
        text += key;
        // Descriptions start at column 22: "Ctrl+O" has 6 characters and gets 16 spaces. A longer
        // text such as "Right-click, Sound output", with 25, gets a single space so that the two
        // never run together.
        text.append(key.size() < 22 ? 22 - key.size() : 1, ' ');
        text += does;
        text += '\n';
    };
    for (const Command& command : commandTable())
        line(keyText(command), command.name);
    for (const auto& gesture : kGestures)
        line(gesture.gesture, gesture.does);
    return text;
}

std::string aboutText()
{
    // Starting from a std::string makes each + join text. qVersion gives the Qt loaded at run
    // time, which can differ from the one built against.
    return std::string("Qelm ") + QELM_VERSION +
           ": a short sound recording in time and in frequency at once.\n"
           "Free software under the GNU General Public License, version 3 or later (the file COPYING; "
           "/usr/share/doc/qelm/copyright when installed as a package).\n"
           "The manual: man qelm. The keys and gestures: F1.\n"
           "Built on Qt " + qVersion() + ", " + sound::libraryVersion() + ", " + importLibraryVersions() + ".";
}

void showAbout() { showMessageBesideWindow(aboutText()); }

void showManualPlace()
{
    // QELM_MANUAL_PAGE has to be a string literal, as it is joined to its neighbours when
    // compiled.
    showMessageBesideWindow("The manual page: type man qelm in a terminal. It is installed as " QELM_MANUAL_PAGE
                            "; in the sources it is data/qelm.1.");
}

void showKeysSheet()
{
    // The window owns the dialog; the QPointer turns null if the dialog is destroyed, and the next
    // call then makes a new one.
    static QPointer<QDialog> sheet;
    QWidget* window = newwin000->qwidget();
    if (!sheet) {
        sheet = new QDialog(window);
        sheet->setObjectName("keysSheet");
        sheet->setWindowTitle("Keys and gestures");
        auto* text = new QPlainTextEdit(QString::fromStdString(keysSheetText()), sheet);
        text->setReadOnly(true);
        // The columns are aligned with spaces, which needs a font of fixed width.
        text->setFont(QFont(QStringLiteral("monospace")));
        text->setMinimumSize(640, 360);
        (new QVBoxLayout(sheet))->addWidget(text);
    }
    const DialogPlace place = dialogPlaceBeside(newwin000);
    // The place comes as text, and std::stoi throws if it is not a number.
    sheet->move(std::stoi(place.x), std::stoi(place.y));
    sheet->show();
    // A sheet that is already open may lie behind other windows, where show alone would change
    // nothing.
    sheet->raise();
    sheet->activateWindow();
}

void installTooltips()
{
    for (const auto& control : kTooltips) {
        WSCbase* widget = findWidget(control.className, control.instanceName);
        // A control that is not found is passed over, and the rest still get their tooltips.
        if (!widget)
            continue;
        std::string tip = control.tip;
        if (control.commands.size() > 0)
            tip += " (" + keysOf(control.commands) + control.keysDo + ")";
        widget->qwidget()->setToolTip(QString::fromStdString(tip));
    }
}
