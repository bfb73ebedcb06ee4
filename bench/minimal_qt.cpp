// The yardstick for qelm's process figures: the least a Qt Widgets program does to show what qelm
// shows at start-up. It builds a window of qelm's size with the same kinds of widgets, paints it
// by grabbing it (offscreen, as qelm's batch mode does), writes that picture as a PNG file into
// the folder it is given, and exits.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: minimal_qt FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("minimal");
    window.setGeometry(100, 100, 800, 600);
    const QRect views[] = {{140, 10, 650, 100}, {140, 135, 650, 100}, {10, 260, 388, 330}, {402, 260, 388, 330}};
    for (const QRect& place : views) {
        auto* view = new QWidget(&window);
        view->setGeometry(place);
        view->setAutoFillBackground(true);
    }
    for (int i = 0; i < 8; ++i)
        (new QLabel(QStringLiteral("label %1").arg(i), &window))->setGeometry(10, 10 + 22 * i, 120, 18);
    (new QPushButton(QStringLiteral("select WAVE"), &window))->setGeometry(10, 200, 100, 22);
    (new QPushButton(QStringLiteral("back"), &window))->setGeometry(10, 230, 50, 22);
    (new QPushButton(QStringLiteral("forw"), &window))->setGeometry(70, 230, 50, 22);
    auto* slider = new QSlider(Qt::Horizontal, &window);
    slider->setGeometry(140, 112, 650, 20);
    for (int i = 0; i < 2; ++i) {
        auto* combo = new QComboBox(&window);
        combo->addItems({"512", "1024", "2048", "4096"});
        combo->setGeometry(140 + 200 * i, 237, 80, 20);
    }
    const std::string file = std::string(argv[1]) + "/window.png";
    return window.grab().save(QString::fromStdString(file), "PNG") ? 0 : 1;
}
