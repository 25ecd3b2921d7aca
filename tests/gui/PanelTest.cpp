// SPDX-License-Identifier: GPL-3.0-or-later
// The details panel: texts, counts, the readme item, both layouts, banners.
#include "GuiSupport.h"
#include "core/ModInfo.h"
#include "core/Numbers.h"
#include "support/EndlessFiles.h"
#include "ui/Captions.h"
#include "ui/Strings.h"
#include "ui/text/ModInfoTexts.h"
#include "windows/ModAnalyzer.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

using namespace pellor;
using namespace pellor::test;

namespace {

void writeBanner(const std::filesystem::path& file, QSize size, const char* format) {
    std::filesystem::create_directories(file.parent_path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QVERIFY(image.save(QString::fromStdString(file.string()), format));
}

// A 24-bit BMP header for width x height and, unless cut short, the file
// made as long as the pixels need (sparse: it costs no disk).
void writeBmpHeader(const std::filesystem::path& file, std::int32_t width, std::int32_t height,
                    bool truncated) {
    std::filesystem::create_directories(file.parent_path());
    const std::uint32_t row = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
    const std::uint64_t pixels = std::uint64_t{row} * static_cast<std::uint32_t>(height);
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    out << static_cast<quint32>(54 + pixels) << quint32{0} << quint32{54} << quint32{40}
        << qint32{width} << qint32{height} << quint16{1} << quint16{24} << quint32{0}
        << static_cast<quint32>(pixels) << qint32{2835} << qint32{2835} << quint32{0} << quint32{0};
    QFile f(QString::fromStdString(file.string()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(truncated ? header.left(30) : header);
    if (!truncated) {
        QVERIFY(f.resize(static_cast<qint64>(54 + pixels)));
    }
}

// Moves the list's current line to the mod with the arrow keys.
void keyToMod(MainWindow& w, const QString& name) {
    const QStringList rows = w.modList->rowTexts();
    QVERIFY2(rows.count(name) == 1, qPrintable(name));
    const int row = static_cast<int>(rows.indexOf(name));
    for (int n = 0; n < w.modList->count() && w.modList->currentRow() != row; ++n) {
        QTest::keyClick(w.modList, w.modList->currentRow() < row ? Qt::Key_Down : Qt::Key_Up);
    }
    QCOMPARE(w.selectedModText(), name);
}

class MirrorProbe : public QObject {
public:
    explicit MirrorProbe(MainWindow& w) : m_w(w) {}
    void panelFilled(const PanelCaptions& c) {
        captions = c;
        frozenWhileFilled = !m_w.updatesEnabled();
        ++calls;
    }
    PanelCaptions captions;
    bool frozenWhileFilled = false;
    int calls = 0;

private:
    MainWindow& m_w;
};

} // namespace

class PanelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    void mnemonicCaptions_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::newRow("single marks") << "Salt &Pepper"
                                      << "Salt Pepper";
        QTest::newRow("double shows one") << "Salt && Pepper"
                                          << "Salt & Pepper";
        QTest::newRow("trailing") << "Rock &"
                                  << "Rock ";
        QTest::newRow("spaces kept") << "  two  "
                                     << "  two  ";
        QTest::newRow("markup is text") << "<b>x</b>"
                                        << "<b>x</b>";
    }
    void mnemonicCaptions() {
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QLabel label;
        setMnemonicCaption(&label, caption);
        QCOMPARE(captionOf(&label), caption);
        QTextDocument doc;
        doc.setHtml(label.text());
        QCOMPARE(doc.toPlainText(), shown);
        QCOMPARE(mnemonicToHtml(QStringLiteral("a&bc")).contains(QStringLiteral("<u>b</u>")), true);
    }

    void modWithInfo_fillsEveryText() {
        MainWindowFixture f;
        f.modFile("Alpha", "ModInfo.txt",
                  "Author: Ann && Bob\r\nDescription: Big &ships\r\nVersion: 2.0\r\n"
                  "Other Heading: Credits:\r\nOther: thanks\r\n");
        f.modFile("Alpha", "odf/ships/a.odf", std::string(1000, 'a'));
        f.modFile("Alpha", "odf/ships/deeper/not-counted.odf", std::string(24, 'b'));
        f.modFile("Alpha", "Backup/odf/ships/a.odf", "saved");
        f.modFile("Alpha", "README.TXT", std::string(1, 'r'));
        MainWindow& w = f.start();
        MirrorProbe mirror(w);
        connect(&w, &MainWindow::panelFilled, &mirror, &MirrorProbe::panelFilled);
        w.showSelectedMod();
        // ModInfo.txt, a.odf and README.TXT; the others lie outside the known folders.
        QCOMPARE(w.modFileCountLabel->text(), QStringLiteral("Number of files in current mod: 3"));
        const std::uint64_t bytes =
            1000 + 24 + 5 + 1 + std::filesystem::file_size(f.mod("Alpha") / "ModInfo.txt");
        QCOMPARE(w.modSizeLabel->text(), QStringLiteral("Size of current mod: ") +
                                             qs(sizeText(bytes, localeDecimalSeparator())));
        QCOMPARE(captionOf(w.makerValue), QStringLiteral("Ann && Bob"));
        QCOMPARE(captionOf(w.descriptionValue), QStringLiteral("Big &ships"));
        QCOMPARE(captionOf(w.versionValue), QStringLiteral("2.0"));
        QCOMPARE(captionOf(w.otherHeadingValue), QStringLiteral("Credits:"));
        QCOMPARE(captionOf(w.otherValue), QStringLiteral("thanks"));
        QVERIFY(w.modReadmeItem->isEnabled());
        QCOMPARE(mirror.calls, 1);
        QCOMPARE(mirror.captions.makerValue, QStringLiteral("Ann && Bob"));
        QVERIFY(mirror.frozenWhileFilled);
        QVERIFY(w.updatesEnabled());
        QCOMPARE(w.modList->hasFocus() || !w.isActiveWindow(), true);
        QObject::disconnect(&w, nullptr, &mirror, nullptr);
    }

    void emptyModAndPlaceholder() {
        MainWindowFixture f;
        f.mod("Empty");
        MainWindow& w = f.start();
        w.showSelectedMod();
        QCOMPARE(w.modFileCountLabel->text(), QStringLiteral("Number of files in current mod: 0"));
        QCOMPARE(w.modSizeLabel->text(), QStringLiteral("Size of current mod: 0 KB"));
        QCOMPARE(captionOf(w.makerValue), QStringLiteral("(File 'ModInfo.txt' not found)"));
        QCOMPARE(captionOf(w.otherHeadingValue), QStringLiteral("Other: "));
        QVERIFY(!w.modReadmeItem->isEnabled());

        std::filesystem::remove_all(f.mod("Empty"));
        w.rescanModLibrary(RescanOptions::listOnly());
        QVERIFY(w.showsNoModsLine());
        QCOMPARE(captionOf(w.makerValue), QStringLiteral("(No mod selected)"));
        QCOMPARE(captionOf(w.versionValue), QStringLiteral("(No mod selected)"));
        QCOMPARE(w.modFileCountLabel->text(),
                 QStringLiteral("Number of files in current mod: (none)"));
        QCOMPARE(w.modSizeLabel->text(), QStringLiteral("Size of current mod: (No mod selected)"));
        QCOMPARE(captionOf(w.otherHeadingValue), QStringLiteral("Other: "));
    }

    // Window heights 416 and 505 of the design are its client areas 358 and
    // 447 here; the menu bar comes on top of either.
    void bannerLayout_growsAndMovesTheWindow() {
        MainWindowFixture f;
        f.mod("Plain");
        writeBanner(f.mod("Banner") / "ModPic.bmp", {600, 120}, "BMP");
        writeBanner(f.mod("Png") / "ModPic.bmp", {100, 50}, "PNG");
        f.modFile("Broken", "ModPic.bmp", "not a picture");
        writeBanner(f.mod("Lower") / "modpic.bmp", {457, 89}, "BMP");
        MainWindow& w = f.start();
        w.show();
        QVERIFY(w.selectMod(QStringLiteral("Plain"))); // start-up showed "Banner"
        w.move(300, 300);
        const int menu = w.menuBar()->height();
        QCOMPARE(w.central->height(), 358);
        QCOMPARE(w.height(), 358 + menu);
        QCOMPARE(w.modList->y(), 4);
        QCOMPARE(w.versionCaption->y(), 291);
        QCOMPARE(w.refreshButton->y(), 324);

        QVERIFY(w.selectMod(QStringLiteral("Banner")));
        QVERIFY(w.bannerLayout());
        QCOMPARE(w.central->height(), 447);
        QCOMPARE(w.height(), 447 + menu);
        QCOMPARE(w.y(), 300 - 89);
        QCOMPARE(w.modList->y(), 93);
        QCOMPARE(w.versionValue->y(), 393);
        QCOMPARE(w.uninstallButton->y(), 413);
        QCOMPARE(w.modPicture->pixmap().size(), QSize(600, 120)); // cut off by the box
        QCOMPARE(w.modPicture->size(), QSize(457, 89));
        QVERIFY(w.invalidPictureLabel->isHidden());

        QVERIFY(w.selectMod(QStringLiteral("Png")));
        QCOMPARE(w.y(), 300 - 89); // no second move
        QCOMPARE(w.modPicture->pixmap().size(), QSize(100, 50));

        QVERIFY(w.selectMod(QStringLiteral("Broken")));
        QVERIFY(w.bannerLayout());
        QVERIFY(!w.invalidPictureLabel->isHidden());
        QCOMPARE(w.modPicture->height(), 0);
        // 24 points, or smaller where its lines would not fit at that size.
        QVERIFY(QFontInfo(w.invalidPictureLabel->font()).pointSizeF() <= 24.0);
        QVERIFY(w.invalidPictureLabel->font().bold());

        QVERIFY(w.selectMod(QStringLiteral("Lower")));
        QVERIFY(!w.bannerLayout());
        QCOMPARE(w.y(), 300);
        QCOMPARE(w.central->height(), 358);
        QVERIFY(w.invalidPictureLabel->isHidden());

        // Kept on screen at the top; going back moves it the full 89 down.
        w.move(300, 30);
        QVERIFY(w.selectMod(QStringLiteral("Banner")));
        QCOMPARE(w.y(), 0);
        QVERIFY(w.selectMod(QStringLiteral("Plain")));
        QCOMPARE(w.y(), 89);
    }

    // A header that claims 20000 x 20000 (1.6 GB of pixels, a 1.2 GB file),
    // one of 5000 x 5000 (over Pellor's limit, under Qt's) and one cut off
    // inside its header: all show as an invalid picture,
    // at once, without the pixels being allocated, even when the
    // environment lifted Qt's own limit.
    // What the panel shows fits its fixed labels: the no-mod texts of the
    // two count labels, the invalid-picture text (also the analyzer's) on
    // its lines, and a version without spaces that is wider than its label,
    // which fills the line as far as it goes instead of showing "1.".
    void textsFitTheirLabels() {
        MainWindowFixture f;
        const QString version =
            QStringLiteral("1.0.0.0") + QString(QStringLiteral(".0")).repeated(40);
        f.modFile("Alpha", "ModInfo.txt", "Version: " + version.toStdString() + "\r\n");
        f.modFile("Alpha", "ModPic.bmp", "BM not a picture");
        MainWindow& w = f.start();
        QVERIFY(showActive(w));

        w.modList->clearSelection();
        for (const QLabel* label : {w.modFileCountLabel, w.modSizeLabel}) {
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                     qPrintable(label->text()));
        }

        clickRow(w.modList, 0);
        QCOMPARE(captionOf(w.versionValue), version);
        QVERIFY(w.invalidPictureLabel->isVisible());
        // The rightmost column the version's glyphs reach.
        const QImage shown = w.versionValue->grab().toImage();
        const QRgb background = shown.pixel(shown.width() - 1, shown.height() - 1);
        int reach = 0;
        for (int x = 0; x < shown.width(); ++x) {
            for (int y = 0; y < shown.height(); ++y) {
                if (qGray(shown.pixel(x, y)) < qGray(background) - 80) {
                    reach = x;
                }
            }
        }
        QVERIFY2(reach > shown.width() * 3 / 4, qPrintable(QString::number(reach)));

        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(w.analyzerWindow());
        for (const QLabel* label :
             {w.invalidPictureLabel, w.analyzerWindow()->invalidPictureLabel}) {
            const QRect needed = label->fontMetrics().boundingRect(
                QRect(0, 0, label->width(), 1 << 20), Qt::AlignHCenter | Qt::TextWordWrap,
                label->text());
            QVERIFY2(needed.height() <= label->height() && needed.width() <= label->width(),
                     qPrintable(QStringLiteral("%1 x %2 in %3 x %4")
                                    .arg(needed.width())
                                    .arg(needed.height())
                                    .arg(label->width())
                                    .arg(label->height())));
            QVERIFY(label->font().bold());
            QVERIFY(QFontInfo(label->font()).pixelSize() >= 24);
        }
    }

    void hugeAndTruncatedBanners_showAsInvalid() {
        MainWindowFixture f;
        f.mod("Plain");
        writeBmpHeader(f.mod("Huge") / "ModPic.bmp", 20000, 20000, false);
        writeBmpHeader(f.mod("Large") / "ModPic.bmp", 5000, 5000, false); // 100 MB decoded
        writeBmpHeader(f.mod("Cut") / "ModPic.bmp", 457, 89, true);
        writeBanner(f.mod("Fine") / "ModPic.bmp", {457, 89}, "BMP");
        QImageReader::setAllocationLimit(0);
        MainWindow& w = f.start();
        w.show();
        for (const char* name : {"Huge", "Large", "Cut"}) {
            QVERIFY(w.selectMod(QString::fromLatin1(name)));
            QVERIFY2(w.bannerLayout(), name);
            QVERIFY2(!w.invalidPictureLabel->isHidden(), name);
            QCOMPARE(w.modPicture->height(), 0);
        }
        QVERIFY(w.selectMod(QStringLiteral("Fine")));
        QVERIFY(w.invalidPictureLabel->isHidden());
        QCOMPARE(w.modPicture->pixmap().size(), QSize(457, 89));
    }

    // A banner that never ends (a FIFO, a link to /dev/zero), claims a
    // terabyte, or is cut off in its pixel rows shows as invalid at once.
    void endlessAndCutOffBanners_showAsInvalid() {
        MainWindowFixture f;
        QImage image(457, 89, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "BMP"));
        f.modFile("A Fine", "ModPic.bmp", bmp.toStdString());
        f.modFile("Cut", "ModPic.bmp", bmp.left(bmp.size() / 2).toStdString());
        for (const EndlessKind kind : endlessKinds()) {
            makeEndless(f.mod(endlessName(kind)) / "ModPic.bmp", kind);
        }
        MainWindow& w = f.start();
        w.show();
        QStringList invalid = {QStringLiteral("Cut")};
        for (const EndlessKind kind : endlessKinds()) {
            invalid << QString::fromLatin1(endlessName(kind));
        }
        for (const QString& name : invalid) {
            keyToMod(w, name);
            QVERIFY2(w.bannerLayout(), qPrintable(name));
            QVERIFY2(!w.invalidPictureLabel->isHidden(), qPrintable(name));
            QCOMPARE(w.modPicture->height(), 0);
        }
        keyToMod(w, QStringLiteral("A Fine"));
        QVERIFY(w.invalidPictureLabel->isHidden());
        QCOMPARE(w.modPicture->pixmap().toImage().pixelColor(0, 88), QColor(Qt::darkBlue));
    }

    // A mod deleted behind the list's back: its panel shows the texts of a
    // mod without ModInfo.txt, no picture and no files.
    void vanishedMod_showsAnEmptyPanel() {
        MainWindowFixture f;
        f.modFile("Gone", "ModInfo.txt", "Author: someone\r\n");
        f.modFile("Gone", "odf/a.odf");
        f.mod("Stays");
        MainWindow& w = f.start();
        w.show();
        QVERIFY(w.selectMod(QStringLiteral("Stays"))); // start-up showed "Gone"
        std::filesystem::remove_all(f.mod("Gone"));
        QVERIFY(w.selectMod(QStringLiteral("Gone")));
        QCOMPARE(captionOf(w.makerValue), QString::fromStdString(modInfoNotPresent().Author));
        QCOMPARE(w.modFileCountLabel->text(), QStringLiteral("Number of files in current mod: 0"));
        QVERIFY(!w.bannerLayout());
    }
};

QTEST_MAIN(PanelTest)
#include "PanelTest.moc"
