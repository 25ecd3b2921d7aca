// SPDX-License-Identifier: GPL-3.0-or-later
// The analyzer window: its tree, the file list with unit statistics and the
// picture preview, and the file operations with their keys and pop-up menu.
#include "windows/ModAnalyzer.h"

#include "GuiSupport.h"
#include "support/EndlessFiles.h"
#include "ui/Strings.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <cstring>
#include <set>
#include <utility>

using namespace pellor;
using namespace pellor::test;
namespace fs = std::filesystem;

namespace {

// The length is passed along because a pointer alone would need a terminating null. This is the
// Windows spelling of the program's folder; tests append "\\mods\\M\\..." to it to get the paths
// expected in shell calls and messages.
const QString Pellor = QString::fromUtf8(
    TempPrefix::PellorDirectory.data(), static_cast<qsizetype>(TempPrefix::PellorDirectory.size()));

// Opens the window through its menu action, as a user does, or rebuilds it if it is already open.
// The reference holds only as long as that window object lives; a test that closes the window has
// to call this again.
ModAnalyzer& openAnalyzer(MainWindow& w) {
    w.analyzeModItem->trigger();
    ModAnalyzer* a = w.analyzerWindow();
    if (!a) {
        // QVERIFY returns without a value and so cannot be used in a function that returns a
        // reference. Stopping the run here avoids handing out a null one.
        qFatal("no analyzer window");
    }
    return *a;
}

// The tree as indented lines, two blanks a level.
QStringList treeLines(const QTreeWidget* tree) {
    QStringList lines;
    // The lambda calls itself, which needs a name with a known type; std::function gives it one,
    // and the capture by reference lets the body see it. Children follow their parent directly, so
    // "mods", "  One", "    odf" come out in the order of the screen.
    const std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* n,
                                                                      int depth) {
        lines << QString(depth * 2, u' ') + n->text(0);
        for (int i = 0; i < n->childCount(); ++i) {
            walk(n->child(i), depth + 1);
        }
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        walk(tree->topLevelItem(i), 0);
    }
    return lines;
}

// Looks a node up by its displayed texts, joined with backslashes and compared with their letter
// case. The path has to begin with the root's text. The result is null when a part has no match.
QTreeWidgetItem* findNode(const QTreeWidget* tree, const QString& path) {
    const QStringList parts = path.split(u'\\');
    QTreeWidgetItem* node = tree->topLevelItem(0);
    if (!node || node->text(0) != parts.front()) {
        return nullptr;
    }
    // For "mods\\M\\odf" the root takes part 0 and the loop goes down through "M" and "odf". A
    // part without a match sets node to null, which ends the loop and becomes the result.
    for (qsizetype p = 1; p < parts.size() && node; ++p) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i) {
            if (node->child(i)->text(0) == parts[p]) {
                next = node->child(i);
            }
        }
        node = next;
    }
    return node;
}

// A mouse click on the node, its parents expanded so that it shows.
void clickNode(ModAnalyzer& a, const QString& path) {
    QTreeWidgetItem* node = findNode(a.folderTree, path);
    // Without this check the next line would follow a null pointer. The failure returns from this
    // helper only, so the calling test continues with the node that was current before.
    QVERIFY2(node, qPrintable(path));
    // An item below a collapsed parent has no rectangle in the view. The parents are opened first
    // and the rectangle is read afterwards, since opening them moves the rows.
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) {
        p->setExpanded(true);
    }
    const QRect rect = a.folderTree->visualItemRect(node);
    QTest::mouseClick(a.folderTree->viewport(), Qt::LeftButton, {}, rect.center());
}

// What a user's double-click delivers: a click, then the double-click
// (QTest's own sends the second event alone).
void doubleClick(QWidget* viewport, QPoint pos) {
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pos);
}

// The texts in list order, with the "(No files found.)" placeholder as a line like any other. An
// untouched or cleared list gives no lines at all, and the tests rely on that difference.
QStringList lines(const ModAnalyzer& a) {
    QStringList out;
    for (int i = 0; i < a.fileList->count(); ++i) {
        out << a.fileList->item(i)->text();
    }
    return out;
}

// The middle of line `row` as the list draws it; past the last line, where
// such a line would be drawn in a list that was never scrolled.
QPoint rowPoint(const ModAnalyzer& a, int row) {
    const QListWidget* list = a.fileList;
    // visualItemRect follows the scroll position, so the point is right after a scroll too, as
    // long as the line is in view.
    if (row < list->count()) {
        return list->visualItemRect(list->item(row)).center();
    }
    // An empty list has no row to measure, so 13 pixels stand in for the height. Row 8 then gives
    // y = 8 * 13 + 6 = 110, which lies on empty space.
    const int height = list->count() > 0 ? list->sizeHintForRow(0) : 13;
    return {20, row * height + height / 2};
}
// Sends a press and a release. A row number past the last line is allowed and clicks the empty
// space below, which some tests do on purpose.
void pressRow(ModAnalyzer& a, int row, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(a.fileList->viewport(), button, {}, rowPoint(a, row));
}
void selectLine(ModAnalyzer& a, const QString& text) {
    // Takes the first line with exactly this text. Where two lines share a name, as with two
    // spellings of a folder, the tests use pressRow with a row number instead.
    const int row = static_cast<int>(lines(a).indexOf(text));
    QVERIFY2(row >= 0, qPrintable(text));
    pressRow(a, row);
    // Confirms that the click reached the intended line, so a wrong row shows up here rather than
    // as a puzzling preview or file operation later.
    QCOMPARE(a.selectedLine(), text);
}
// The key goes straight to the file list, with Ctrl held unless the caller says otherwise. Plain
// keys such as Return need an explicit {}.
void key(ModAnalyzer& a, Qt::Key k, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
    QTest::keyClick(a.fileList, k, mods);
}

// The texts come in the order of odfLabels: unitName first, then race and buildTime, with
// shieldRate last. Comparisons by position depend on that order.
QStringList labelTexts(const ModAnalyzer& a) {
    QStringList out;
    for (const QLabel* label : a.odfLabels) {
        out << label->text();
    }
    return out;
}

QString absent(const char* key) {
    // One arg() call replaces both %1 markers, so "race" gives "race = (File does not contain
    // 'race')".
    return QStringLiteral("%1 = (File does not contain '%1')").arg(QString::fromLatin1(key));
}

void writeBmp(const fs::path& file, QSize size) {
    // The folder has to exist before the image is saved, since save() does not make one. A folder
    // that is there already is no error.
    fs::create_directories(file.parent_path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(QString::fromStdString(file.string()), "BMP"));
}

// A picture as the image writer makes it; as BMP 24 bits for RGB32, 8 bits
// with a palette for an indexed image.
QByteArray imageBytes(QSize size, const char* fileFormat,
                      QImage::Format format = QImage::Format_RGB32) {
    // The picture is painted in RGB32 even when another format is asked for; the conversion then
    // builds the palette from the colour in use.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (format != QImage::Format_RGB32) {
        image = image.convertToFormat(format);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name from which the format could be told, so it is named explicitly.
    image.save(&buffer, fileFormat);
    return bytes;
}

// A JPEG whose compressed scan is long enough to be cut in the middle.
QByteArray gradientJpeg(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // For 40 x 30 pixels the red part ends at 39 * 6 = 234 and the green at 29 * 8 = 232,
            // both within a byte; the blue part is wrapped at 256. The varied pixels and the
            // quality of 95 keep the compressed data long.
            image.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) % 256));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// A run-length-coded 8-bit BMP whose data ends at once (its end marker
// first): every pixel is left to the reader. Colour 0 is blue, the other 255
// are greys.
QByteArray rleBmpEndingAtOnce(QSize size) {
    QByteArray bmp;
    QDataStream out(&bmp, QIODevice::WriteOnly);
    // BMP fields are little-endian, while QDataStream writes big-endian unless told otherwise.
    out.setByteOrder(QDataStream::LittleEndian);
    // File header, info header and 256 palette entries of four bytes: 14 + 40 + 1024 = 1078, where
    // the pixel data begins.
    const quint32 offBits = 14 + 40 + 256 * 4;
    out.writeRawData("BM", 2);
    // The fields in file order: a size of 1080 bytes, a reserved field, the data offset, a header
    // size of 40, the width and height, one plane, 8 bits, compression 1 for run-length coding, 2
    // bytes of data, the resolution twice, 256 colours. Their integer types fix the layout, so
    // none may be widened.
    out << quint32{offBits + 2} << quint32{0} << offBits << quint32{40} << qint32{size.width()}
        << qint32{size.height()} << quint16{1} << quint16{8} << quint32{1} << quint32{2}
        << qint32{2835} << qint32{2835} << quint32{256} << quint32{0};
    out << quint32{0x000000FF}; // blue, as B G R 0
    for (quint32 i = 1; i < 256; ++i) {
        // The same value in all three colour bytes makes a grey: 200 becomes 0x00C8C8C8. Any
        // colour other than 0 can therefore not be mistaken for the blue.
        out << (i | (i << 8) | (i << 16));
    }
    // In this coding the pair 0, 1 means the end of the bitmap. It comes before the first run, so
    // the file sets no pixel at all.
    out << quint8{0} << quint8{1};
    return bmp;
}

// The same rows stored top-down: a negative height.
QByteArray topDown(QByteArray bmp) {
    // Made for the 40 x 30 picture with 24 bits: 3600 bytes of pixels give 120 for a row, which is
    // already a multiple of four and needs no padding. The 54 bytes in front are the two headers,
    // without a palette.
    const qsizetype rowBytes = (bmp.size() - 54) / 30;
    QByteArray flipped = bmp.left(54);
    // A BMP normally stores its bottom row first. Copying the rows from last to first turns that
    // order round, and the negative height announces it.
    for (int row = 29; row >= 0; --row) {
        flipped += bmp.mid(54 + row * rowBytes, rowBytes);
    }
    const qint32 height = -30;
    // Offset 22 is the height field: 14 bytes of file header, then 8 bytes into the info header.
    // The bytes go in as the machine holds them, which is the order of the format on a
    // little-endian one.
    std::memcpy(flipped.data() + 22, &height, 4);
    return flipped;
}

} // namespace

class ModAnalyzerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepareApplication(); }

    // --- the window and its tree ---------------------------------------

    void window_layoutAndOpening() {
        MainWindowFixture f;
        MainWindow& w = f.start();
        ModAnalyzer& a = openAnalyzer(w);
        QVERIFY(w.analyzeModItem->isChecked());
        // With this proxy, focus given to the window goes to the tree, so the arrow keys work
        // there as soon as the window opens.
        QCOMPARE(a.focusProxy(), a.folderTree);
        QCOMPARE(a.windowTitle(), QStringLiteral("Analyze Mod Files"));
        QCOMPARE(a.size(), QSize(569, 367));
        QCOMPARE(a.minimumSize(), a.maximumSize());
        QVERIFY(!a.windowIcon().isNull());
        QCOMPARE(a.folderTree->geometry(), QRect(0, 24, 283, 342));
        QCOMPARE(a.fileList->geometry(), QRect(285, 24, 283, 342));
        QCOMPARE(a.folderHintLabel->geometry(), QRect(4, 4, 277, 17));
        // The picture and the statistics begin at y 200, inside the area of the full list, which
        // reaches 24 + 342 = 366. They come free only when the list shrinks to 173 and ends at
        // 197.
        QCOMPARE(a.odfPicture->geometry(), QRect(288, 200, 277, 161));
        QCOMPARE(a.invalidPictureLabel->geometry(), QRect(288, 227, 277, 133));
        // isHidden() asks whether the widget itself was hidden, whatever its window does, so the
        // answer does not depend on the window being on screen yet.
        QVERIFY(a.odfPicture->isHidden() && a.invalidPictureLabel->isHidden());
        QCOMPARE(a.invalidPictureLabel->font().pointSize(), 24);
        QVERIFY(a.invalidPictureLabel->font().bold());
        QCOMPARE(a.odfLabels[0]->geometry(), QRect(288, 200, 277, 17));
        QCOMPARE(a.odfLabels[9]->geometry(), QRect(288, 344, 277, 13));
        // Before a file is chosen the labels hold these captions. Choosing one replaces them with
        // the values, or empties them.
        QCOMPARE(a.odfLabels[2]->text(), QStringLiteral("BuildTime ="));
        QCOMPARE(a.odfLabels[9]->toolTip(),
                 QStringLiteral("How fast the shields recharge (points per second)"));
        QCOMPARE(a.odfLabels[0]->objectName(), QStringLiteral("lblOdfUnitName"));
        QCOMPARE(a.odfLabels[2]->objectName(), QStringLiteral("lblOdfBuildTime"));
        QCOMPARE(a.odfLabels[5]->text(), QStringLiteral("dilithiumCost ="));
        QCOMPARE(a.odfLabels[1]->toolTip(), QStringLiteral("Race unit is in"));
        const QStringList items{"&Open", "&Remove", "&Copy", "&Paste"};
        QStringList shown;
        for (const QAction* action : a.fileMenu->actions()) {
            shown << action->text();
        }
        QCOMPARE(shown, items);

        // Every text fits its label: the hint, the longest statistics, and the
        // invalid-picture message within its lines.
        const QFontMetrics metrics(a.folderHintLabel->font());
        QVERIFY(metrics.horizontalAdvance(a.folderHintLabel->text()) <= 277);
        // The texts for a missing key are the longest of the fixed ones because they contain the
        // key twice, so these four keys stand for the worst cases.
        for (const char* k : {"dilithiumCost", "officerCost", "shieldRate", "latinumCost"}) {
            QVERIFY2(metrics.horizontalAdvance(absent(k)) <= 277, k);
        }
        const QFontMetrics big(a.invalidPictureLabel->font());
        // The rectangle is as wide as the label but far higher, so the result tells how much
        // height the wrapped text wants. It must stay within the label's 133 pixels.
        const QRect needed =
            big.boundingRect(QRect(0, 0, 277, 10000), Qt::TextWordWrap | Qt::AlignHCenter,
                             a.invalidPictureLabel->text());
        QVERIFY2(needed.height() <= 133 && needed.width() <= 277,
                 qPrintable(QStringLiteral("%1x%2").arg(needed.width()).arg(needed.height())));

        a.close();
        // Closing the window also has to take the check mark off the menu item that opened it.
        QVERIFY(!w.analyzeModItem->isChecked());
        verifyPrompter(f.prompter);
    }

    void tree_noMods_rootAloneListsTheModsFolder() {
        MainWindowFixture f;
        TempPrefix::writeFile(f.prefix.modsHost() / "stray.txt", "x");
        ModAnalyzer& a = openAnalyzer(f.start());
        QCOMPARE(treeLines(a.folderTree), QStringList{"mods"});
        // The root is displayed as "mods" but its key is "Mods"; findNode works with the first and
        // nodeByKey with the second.
        QCOMPARE(ModAnalyzer::nodeKey(a.folderTree->topLevelItem(0)), QStringLiteral("Mods"));
        // Building the tree fills no list. The stray file beside the mods appears only after the
        // root has been clicked.
        QVERIFY(a.fileList->count() == 0);
        clickNode(a, QStringLiteral("mods"));
        QCOMPARE(a.currentFolderPath(), std::string("mods"));
        QCOMPARE(lines(a), QStringList{"stray.txt"});
    }

    void tree_shapes() {
        MainWindowFixture f;
        f.modFile("Plain", "ModInfo.txt", "Author: x\r\n");
        f.modFile("Plain", "docs/notes.txt"); // not a game folder
        f.modFile("Ships Only", "odf/ships/fdestroy.odf");
        f.modFile("Ships Only", "odf/ships/sub/deeper.odf"); // below a game folder
        f.modFile("Upper", "Logs/game.log");
        f.modFile("Upper", "bitmaps/AdmiralsLog/Buttons/b1.bmp");
        f.modFile("Upper", "ODF/SHIPS/u.odf"); // any letter case
        f.modFile("Upper", "sounds/hidden.wav");
        TempPrefix::setHidden(f.mod("Upper") / "sounds"); // installed all the same: shown
        f.modFile("Upper", "Sprites");                    // a file, not the folder
        MainWindow& w = f.start();
        ModAnalyzer& a = openAnalyzer(w);
        // Folders show in a fixed spelling whatever the disk has, so "Logs" becomes "logs" and
        // "ODF/SHIPS" becomes "odf" and "ships". "docs" and "sub" are left out, as is the file
        // named "Sprites", because only known game folders that really are folders become nodes.
        const QStringList want{
            "mods",    "  Plain",     "  Ships Only",      "    odf",         "      ships",
            "  Upper", "    bitmaps", "      AdmiralsLog", "        buttons", "    logs",
            "    odf", "      ships", "    sounds",
        };
        QCOMPARE(treeLines(a.folderTree), want);
        // Collapsed: only the root shows.
        QVERIFY(!a.folderTree->topLevelItem(0)->isExpanded());

        clickNode(a, QStringLiteral("mods\\Plain"));
        QCOMPARE(lines(a), QStringList{"ModInfo.txt"});
        // "odf" holds a folder but no file of its own. Files in subfolders are not counted in, so
        // the placeholder appears.
        clickNode(a, QStringLiteral("mods\\Ships Only\\odf"));
        QCOMPARE(lines(a), QStringList{"(No files found.)"});
        clickNode(a, QStringLiteral("mods\\Upper\\logs"));
        QCOMPARE(a.currentFolderPath(), std::string("mods\\Upper\\logs"));
        QCOMPARE(lines(a), QStringList{"game.log"});
        clickNode(a, QStringLiteral("mods\\Upper\\bitmaps\\AdmiralsLog\\buttons"));
        QCOMPARE(lines(a), QStringList{"b1.bmp"});
        // The key ends in the mod's position counted from zero. Upper comes third after Plain and
        // Ships Only, hence the 2.
        QCOMPARE(ModAnalyzer::nodeKey(a.folderTree->currentItem()),
                 QStringLiteral("bitmaps\\AdmiralsLog\\buttons2"));
        clickNode(a, QStringLiteral("mods\\Upper\\odf\\ships"));
        QCOMPARE(lines(a), QStringList{"u.odf"});
        clickNode(a, QStringLiteral("mods\\Upper\\sounds"));
        QCOMPARE(lines(a), QStringList{"hidden.wav"});

        // A folder that went since the tree was built lists as empty.
        fs::remove_all(f.mod("Upper") / "Logs");
        clickNode(a, QStringLiteral("mods\\Upper\\logs"));
        QCOMPARE(lines(a), QStringList{"(No files found.)"});
        verifyPrompter(f.prompter);
    }

    void tree_keysStayUnique() {
        MainWindowFixture f;
        f.modFile("A", "Ai/x.aip");
        f.modFile("A", "odf/ships/a.odf");
        f.modFile("Ai0", "odf/ships/b.odf");  // the key of mod 0's "Ai"
        f.modFile("Mods", "odf/ships/c.odf"); // the root's key
        ModAnalyzer& a = openAnalyzer(f.start());
        // One root, four nodes for A (itself, Ai, odf, ships) and three each for Ai0 and Mods: 1 +
        // 4 + 3 + 3 = 11. A node lost to a clash of keys would lower the count.
        QCOMPARE(treeLines(a.folderTree).size(), 11);
        std::set<QString> keys;
        int nodes = 0;
        for (QTreeWidgetItemIterator it(a.folderTree); *it; ++it, ++nodes) {
            keys.insert(ModAnalyzer::nodeKey(*it));
        }
        // A set keeps equal keys once, so it would be smaller than the number of nodes if two
        // nodes shared a key.
        QCOMPARE(static_cast<int>(keys.size()), nodes);
        // Two mods with the same folders: their own nodes, keys by position.
        QCOMPARE(findNode(a.folderTree, QStringLiteral("mods\\A\\odf\\ships")),
                 a.nodeByKey(QStringLiteral("odf\\ships0")));
        QCOMPARE(findNode(a.folderTree, QStringLiteral("mods\\Ai0\\odf\\ships")),
                 a.nodeByKey(QStringLiteral("odf\\ships1")));
        // The folder node and the mod called "Ai0" could easily be mixed up; the parent shows that
        // the folder still hangs below its own mod.
        QCOMPARE(findNode(a.folderTree, QStringLiteral("mods\\A\\Ai"))->parent()->text(0),
                 QStringLiteral("A"));
        clickNode(a, QStringLiteral("mods\\Mods\\odf\\ships"));
        QCOMPARE(lines(a), QStringList{"c.odf"});
    }

    void tree_rebuildKeepsCurrentFolder_andFollowsTheScan() {
        MainWindowFixture f;
        f.modFile("One", "odf/ships/a.odf");
        MainWindow& w = f.start();
        ModAnalyzer& a = openAnalyzer(w);
        clickNode(a, QStringLiteral("mods\\One\\odf\\ships"));
        QCOMPARE(lines(a), QStringList{"a.odf"});

        // The menu again: one window, rebuilt, collapsed, list empty.
        w.analyzeModItem->trigger();
        QCOMPARE(w.analyzerWindow(), &a);
        QVERIFY(!a.folderTree->topLevelItem(0)->isExpanded());
        QCOMPARE(a.fileList->count(), 0);
        // The rebuild empties the list but keeps the last clicked folder. A double-click on empty
        // space in the tree goes by that path.
        QCOMPARE(a.currentFolderPath(), std::string("mods\\One\\odf\\ships"));

        // A scan while the window is open rebuilds its tree.
        f.modFile("Two", "sounds/x.wav");
        w.rescanModLibrary({});
        QVERIFY(findNode(a.folderTree, QStringLiteral("mods\\Two\\sounds")));
        QCOMPARE(a.currentFolderPath(), std::string("mods\\One\\odf\\ships"));

        // The nodes go into the view in one insertion below the root, not
        // one by one.
        QSignalSpy inserted(a.folderTree->model(), &QAbstractItemModel::rowsInserted);
        w.rescanModLibrary({});
        // One insertion for the root and one for the mods with their folders. Adding the six nodes
        // singly would give 6.
        QCOMPARE(inserted.count(), 2);
        // mods, One, odf, ships, Two and sounds.
        QCOMPARE(treeLines(a.folderTree).size(), 6);
    }

    // A mouse click on a node lists what the arrow keys list when they
    // reach it; a click on the node selected already reads it again.
    void tree_clicksListWhatTheKeysList() {
        MainWindowFixture f;
        f.modFile("A", "ModInfo.txt");
        f.modFile("B", "odf/ships/b.odf");
        f.modFile("B", "b.txt");
        ModAnalyzer& a = openAnalyzer(f.start());
        // The root starts collapsed, and Down goes only to nodes on display. B stays collapsed, so
        // the third press ends on B itself.
        a.folderTree->topLevelItem(0)->setExpanded(true);
        std::vector<std::pair<std::string, QStringList>> byKeys;
        for (const char* path : {"mods", "mods\\A", "mods\\B"}) {
            QTest::keyClick(a.folderTree, Qt::Key_Down);
            QCOMPARE(a.currentFolderPath(), std::string(path));
            // What the keys list is recorded for each path, then the same nodes are clicked in the
            // same order. The first click goes from B back to the root, so it is a real change of
            // node.
            byKeys.emplace_back(path, lines(a));
        }
        QCOMPARE(byKeys.back().second, QStringList{"b.txt"});
        for (const auto& [path, listed] : byKeys) {
            clickNode(a, qs(path));
            QCOMPARE(a.currentFolderPath(), path);
            QCOMPARE(lines(a), listed);
        }
        f.modFile("B", "c.txt");
        // B is the current node already, so the selection does not change with this click. The new
        // c.txt appears only if the click itself reads the folder.
        clickNode(a, QStringLiteral("mods\\B"));
        QCOMPARE(lines(a).size(), 2);
    }

    void tree_doubleClickOpensTheFolder_renameRefused() {
        MainWindowFixture f;
        f.modFile("One", "odf/ships/a.odf");
        MainWindow& w = f.start();
        ModAnalyzer* a = &openAnalyzer(w);
        // Only the root's row is on show, so a point this far down is empty space.
        doubleClick(a->folderTree->viewport(), QPoint(100, 300));
        QVERIFY(f.shell.opened.empty()); // no node clicked yet

        QTreeWidgetItem* root = a->folderTree->topLevelItem(0);
        root->setExpanded(true);
        doubleClick(a->folderTree->viewport(),
                    a->folderTree->visualItemRect(root->child(0)).center());
        // The two clicks of doubleClick open the folder once, and the shell receives the Windows
        // path instead of the one on the host.
        QCOMPARE(f.shell.opened, std::vector<std::string>{ss(Pellor) + "\\mods\\One"});

        // F2 or a slow second click never opens an editor.
        QTest::keyClick(a->folderTree, Qt::Key_F2);
        QTest::mouseClick(a->folderTree->viewport(), Qt::LeftButton, {},
                          a->folderTree->visualItemRect(root->child(0)).center());
        QTest::qWait(50);
        // An item edited in place would have a line edit inside the tree; finding none shows that
        // neither the key nor the click started one.
        QVERIFY(!a->folderTree->findChild<QLineEdit*>());
        QCOMPARE(root->child(0)->text(0), QStringLiteral("One"));

        // The current folder survives closing and opening.
        a->close();
        // Carries out pending deletions now, without waiting for the event loop, so the next call
        // gets the window as it is after closing. The variable is a pointer because it has to be
        // set anew here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        a = &openAnalyzer(w);
        QCOMPARE(a->currentFolderPath(), std::string("mods\\One"));
        // No node has been clicked in the reopened window, so this second call to the shell uses
        // the folder kept from before.
        doubleClick(a->folderTree->viewport(), QPoint(100, 300));
        QCOMPARE(f.shell.opened.size(), 2u);
    }

    // --- selection details ----------------------------------------------

    void odfView_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The expected texts of the first three labels: unitName, race and buildTime. Keys that a
        // row's file does not set properly show the absent text.
        QTest::addColumn<QStringList>("firstThree");
        const QString unit = absent("unitName"), race = absent("race"), build = absent("buildTime");
        QTest::newRow("quoted name")
            << "odf/ships"
            << "a.odf" << QByteArray("unitName = \"Sovereign\"\r\nmaxHealth = 9\r\n")
            << QStringList{"unitName = \"Sovereign\"", race, build};
        // The value starts two characters after the place of the equals sign, whatever stands
        // between. In "unitName =X12" the X counts as the blank and 12 remains; "race =" is still
        // a key line, with nothing as its value.
        QTest::newRow("no blank after =") << "odf/ships"
                                          << "a.odf" << QByteArray("unitName =X12\r\nrace =\r\n")
                                          << QStringList{"unitName = 12", "race = ", build};
        // A key line has to begin with the exact key, one blank and the equals sign. Another
        // capital, a blank in front, no blank before the sign and a tab each break the rule, so
        // all three texts are the absent ones.
        QTest::newRow("not key lines")
            << "odf/ships"
            << "a.odf"
            << QByteArray("BuildTime = 5\r\n buildTime = 6\r\nbuildTime= 7\r\nrace\t= x\r\n")
            << QStringList{unit, race, build};
        // The second race line replaces the first. The comment and the blank at the end stay part
        // of the value, and the ampersand is kept as text rather than taken as a shortcut letter.
        QTest::newRow("last line wins, value as it stands")
            << "odf/ships"
            << "a.odf" << QByteArray("race = \"one\"\r\nrace = \"two\" // c \r\nunitName = a&b\r\n")
            << QStringList{"unitName = a&b", "race = \"two\" // c ", build};
        // In the stations folder a .txt file is shown as a unit file too. In ships it is not, as
        // odfView_heightRules checks.
        QTest::newRow("text file in stations") << "odf/stations"
                                               << "notes.txt" << QByteArray("buildTime = 30\r\n")
                                               << QStringList{unit, race, "buildTime = 30"};
        // A name of two letters is shorter than any extension with its dot, so the test for the
        // file's kind has to cope with it, and with a file of no bytes.
        QTest::newRow("empty file in stations, short name")
            << "odf/stations"
            << "ab" << QByteArray() << QStringList{unit, race, build};
    }
    void odfView() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, firstThree);
        MainWindowFixture f;
        f.modFile("M", ss(folder + u'/' + name), bytes.toStdString());
        ModAnalyzer& a = openAnalyzer(f.start());
        // The data column writes the folder with "/" for the disk, while node paths use
        // backslashes, hence the conversion. It works on a copy because replace() changes the
        // string.
        clickNode(a, QStringLiteral("mods\\M\\") + QString(folder).replace(u'/', u'\\'));
        selectLine(a, name);
        QCOMPARE(labelTexts(a).mid(0, 3), firstThree);
        QCOMPARE(a.odfLabels[9]->text(), absent("shieldRate"));
        // With the statistics on show the list is 173 high, which leaves the area from y 200 free
        // for the labels.
        QCOMPARE(a.fileList->height(), 173);
    }

    void odfView_heightRules() {
        MainWindowFixture f;
        f.modFile("M", "odf/ships/a.odf", "race = r\r\n");
        f.modFile("M", "odf/ships/B.ODF", "race = r\r\n");
        f.modFile("M", "odf/ships/c.txt", "race = r\r\n");
        f.modFile("M", "bitmaps/readme.txt", "race = r\r\n");
        f.modFile("M", "bitmaps/x.odf", "race = r\r\n");
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        selectLine(a, QStringLiteral("B.ODF")); // not viewed; the node is "ships"
        QCOMPARE(a.fileList->height(), 342);
        selectLine(a, QStringLiteral("a.odf"));
        QCOMPARE(a.fileList->height(), 173);
        // Neither file is shown as a unit here: one has its extension in capitals, the other is a
        // text file. The labels are emptied, but the height stays as the previous file left it.
        for (const char* keeps : {"B.ODF", "c.txt"}) {
            selectLine(a, QString::fromLatin1(keeps));
            QCOMPARE(a.fileList->height(), 173);
            QCOMPARE(labelTexts(a), QStringList(10, QString()));
        }
        // A click on a node puts the list back to its full height, before any file in the new
        // folder is chosen.
        clickNode(a, QStringLiteral("mods\\M\\bitmaps"));
        QCOMPARE(a.fileList->height(), 342);
        selectLine(a, QStringLiteral("readme.txt"));
        QCOMPARE(a.fileList->height(), 342);
        QCOMPARE(labelTexts(a), QStringList(10, QString()));
        // An ".odf" outside the unit folders keeps the height it had.
        selectLine(a, QStringLiteral("x.odf"));
        QCOMPARE(a.fileList->height(), 342);
    }

    void picture_validThenDamaged_enlargedAndBack() {
        MainWindowFixture f;
        // The capitals in the extension are on purpose: a picture is recognised whatever its case,
        // unlike the unit file B.ODF in the test above.
        writeBmp(f.mod("M") / "bitmaps" / "good.BMP", {40, 30});
        f.modFile("M", "bitmaps/bad.bmp", "BM not really a bitmap");
        f.modFile("M", "bitmaps/photo.jpeg", "x");
        MainWindow& w = f.start();
        ModAnalyzer& a = openAnalyzer(w);
        clickNode(a, QStringLiteral("mods\\M\\bitmaps"));
        selectLine(a, QStringLiteral("good.BMP"));
        QVERIFY(a.odfPicture->isVisible());
        QCOMPARE(a.odfPicture->pixmap().size(), QSize(40, 30));
        QVERIFY(!a.invalidPictureLabel->isVisible());
        QCOMPARE(a.fileList->height(), 173);

        // Enlarged: the picture's own size in the middle, tree and list gone.
        QTest::mouseClick(a.odfPicture, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(a.pictureEnlarged());
        QCOMPARE(a.odfPicture->size(), QSize(40, 30));
        // Centred by halves: the middle of the window frame less 20, half of the picture's 40
        // pixels.
        QCOMPARE(a.odfPicture->x(), a.frameGeometry().width() / 2 - 20);
        QVERIFY(!a.folderTree->isVisible() && !a.fileList->isVisible());
        // The tool tips of the statistics are taken away while the picture covers the window and
        // must be back after the second click, as checked below.
        QCOMPARE(a.odfLabels[0]->toolTip(), QString());
        // A rebuild from the main window leaves the enlarged view on.
        w.analyzeModItem->trigger();
        QVERIFY(a.pictureEnlarged() && !a.folderTree->isVisible());
        QTest::mouseClick(a.odfPicture, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!a.pictureEnlarged());
        QCOMPARE(a.odfPicture->geometry(), QRect(288, 200, 277, 161));
        QVERIFY(a.folderTree->isVisible() && a.fileList->isVisible());
        QCOMPARE(a.odfLabels[0]->toolTip(), QStringLiteral("Name of unit"));

        clickNode(a, QStringLiteral("mods\\M\\bitmaps"));
        selectLine(a, QStringLiteral("good.BMP"));
        // Going straight from a good picture to a damaged one: the old pixmap has to be dropped as
        // well as hidden, otherwise the good picture would remain in the box.
        selectLine(a, QStringLiteral("bad.bmp"));
        QVERIFY(!a.odfPicture->isVisible());
        QVERIFY(a.odfPicture->pixmap().isNull());
        QVERIFY(a.invalidPictureLabel->isVisible());
        QCOMPARE(a.invalidPictureLabel->text(),
                 QStringLiteral("File is not a valid bitmap or it is corrupted."));
        QCOMPARE(a.fileList->height(), 173);

        selectLine(a, QStringLiteral("photo.jpeg")); // a five-letter extension
        QVERIFY(!a.odfPicture->isVisible() && !a.invalidPictureLabel->isVisible());
        // A file that is neither picture nor unit gives the list its full height again, here after
        // the invalid-picture message had shrunk it.
        QCOMPARE(a.fileList->height(), 342);
    }

    // Files that never end, claim gigabytes or are cut off show as invalid at
    // once; whole bitmaps of other layouts still show.
    void picture_unreadableOrCutOff_showsAsInvalid_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("endless"); // an EndlessKind, or -1 for the bytes
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shows");
        const QByteArray rgb = imageBytes({40, 30}, "BMP");
        const QByteArray indexed = imageBytes({40, 30}, "BMP", QImage::Format_Indexed8);
        for (const EndlessKind kind : endlessKinds()) {
            // The sparse file goes by a JPEG name and the others by a BMP name, so both kinds of
            // picture meet a file without a usable end.
            QTest::newRow(endlessName(kind))
                << (kind == EndlessKind::Sparse ? "huge.jpg" : "endless.bmp")
                << static_cast<int>(kind) << QByteArray() << false;
        }
        // The picture has 54 + 3600 bytes, so half of it keeps both headers and about half of the
        // rows. The header alone looks fine; only the missing rows give the file away.
        QTest::newRow("rows cut off") << "cut.bmp" << -1 << rgb.left(rgb.size() / 2) << false;
        // The rows have no padding at this width, so the one missing byte belongs to a pixel.
        QTest::newRow("one byte short") << "cut.bmp" << -1 << rgb.chopped(1) << false;
        QTest::newRow("8 bits, rows cut off")
            << "cut.bmp" << -1 << indexed.left(indexed.size() - 100) << false;
        QTest::newRow("8 bits, whole") << "whole.bmp" << -1 << indexed << true;
        QTest::newRow("top-down, whole") << "whole.bmp" << -1 << topDown(rgb) << true;
        QTest::newRow("top-down, cut off") << "cut.bmp" << -1 << topDown(rgb).chopped(40) << false;
        const QByteArray jpeg = gradientJpeg({40, 30});
        // FF DA is the marker that starts the scan. Inside the compressed data an FF byte is
        // followed by a zero or a restart marker, so the last match is a real scan header and not
        // picture data.
        const qsizetype scan = jpeg.lastIndexOf(QByteArrayView("\xFF\xDA", 2));
        QTest::newRow("JPEG, whole") << "whole.jpg" << -1 << jpeg << true;
        // Bytes after the end marker do not belong to the picture and must not make it count as
        // damaged.
        QTest::newRow("JPEG, bytes after its end") << "whole.jpg" << -1 << jpeg + "tail" << true;
        // The cut falls halfway between the scan's start and the end of the file. Headers and size
        // remain readable, and only the pixel data is incomplete.
        QTest::newRow("JPEG, cut off in its scan")
            << "cut.jpg" << -1 << jpeg.left((scan + jpeg.size()) / 2) << false;
    }
    void picture_unreadableOrCutOff_showsAsInvalid() {
        QFETCH(QString, name);
        QFETCH(int, endless);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shows);
        MainWindowFixture f;
        const fs::path file = f.mod("M") / "bitmaps" / name.toStdString();
        // A value of zero or more names a kind of endless file, made by the support code; -1 means
        // the row brings its own bytes.
        if (endless >= 0) {
            makeEndless(file, static_cast<EndlessKind>(endless));
        } else {
            f.modFile("M", "bitmaps/" + name.toStdString(), bytes.toStdString());
        }
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\bitmaps"));
        selectLine(a, name);
        QCOMPARE(a.odfPicture->isVisible(), shows);
        // Exactly one of the two is on show: the picture, or the message in its place.
        QCOMPARE(a.invalidPictureLabel->isVisible(), !shows);
        if (shows) {
            QCOMPARE(a.odfPicture->pixmap().size(), QSize(40, 30));
            // The exact colour is checked for BMP only, because JPEG is lossy. The pixel read is
            // the bottom right one, the far corner of the picture.
            if (name.endsWith(QStringLiteral(".bmp"))) {
                QCOMPARE(a.odfPicture->pixmap().toImage().pixelColor(39, 29), QColor(Qt::darkCyan));
            }
        }
    }

    // Pixels a run-length-coded bitmap leaves out show as its colour 0, not
    // as whatever the previous picture left in memory.
    void picture_pixelsLeftOutAreColourZero() {
        MainWindowFixture f;
        QImage noise(40, 30, QImage::Format_Indexed8);
        noise.setColorCount(256);
        for (int i = 0; i < 256; ++i) {
            // The blue part is 128 in all of these colours, so no pixel of the noise can pass for
            // the pure blue expected of the second picture.
            noise.setColor(i, qRgb(255 - i, i, 128));
        }
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                // The remainder is 0 to 254, so the index runs from 1 to 255 and is never 0. Noise
                // left in memory would show as a grey through the palette of b.bmp.
                noise.setPixel(x, y, static_cast<uint>((x * 7 + y * 13) % 255 + 1));
            }
        }
        QByteArray noiseBmp;
        QBuffer buffer(&noiseBmp);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(noise.save(&buffer, "BMP"));
        f.modFile("M", "bitmaps/a.bmp", noiseBmp.toStdString());
        f.modFile("M", "bitmaps/b.bmp", rleBmpEndingAtOnce({40, 30}).toStdString());
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\bitmaps"));
        // Whether the second picture gets the memory of the first is up to the allocator, so the
        // pair is shown three times.
        for (int round = 0; round < 3; ++round) {
            selectLine(a, QStringLiteral("a.bmp"));
            selectLine(a, QStringLiteral("b.bmp"));
            QVERIFY(a.odfPicture->isVisible());
            const QImage shown = a.odfPicture->pixmap().toImage();
            QCOMPARE(shown.size(), QSize(40, 30));
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < 40; ++x) {
                    QCOMPARE(shown.pixelColor(x, y), QColor(Qt::blue));
                }
            }
        }
    }

    // A unit file that never ends gives the absent texts at once.
    void odfView_fileThatNeverEnds_readsAsAbsent() {
        MainWindowFixture f;
        // Three ways not to end: a pipe that nobody writes to, a link to a device that delivers
        // zeros for ever, and a file that claims a huge size. Opening or reading any of them in
        // the ordinary way could hang the window.
        const std::pair<const char*, EndlessKind> files[] = {
            {"fifo.odf", EndlessKind::Fifo},
            {"zero.odf", EndlessKind::LinkToDevZero},
            {"sparse.odf", EndlessKind::Sparse}};
        for (const auto& [name, kind] : files) {
            makeEndless(f.mod("M") / "odf" / "ships" / name, kind);
        }
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        for (const auto& [name, kind] : files) {
            selectLine(a, QString::fromLatin1(name));
            // The first label is enough here: reaching this check at all shows that the read came
            // to an end.
            QCOMPARE(labelTexts(a).front(), absent("unitName"));
        }
    }

    // The picture box hides what lies under it; a rebuild of the tree takes
    // the preview away with the list it belonged to.
    void picture_opaqueAndGoneWithTheList() {
        MainWindowFixture f;
        // A bitmap inside a unit folder gets both views at once: the labels are filled and the
        // picture lies over them. Only such a file can show whether the box is opaque.
        writeBmp(f.mod("M") / "odf" / "stations" / "small.bmp", {20, 10});
        writeBmp(f.mod("M") / "bitmaps" / "big.bmp", {200, 100});
        f.modFile("M", "bitmaps/bad.bmp", "BM not really a bitmap");
        MainWindow& w = f.start();
        ModAnalyzer& a = openAnalyzer(w);
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        clickNode(a, QStringLiteral("mods\\M\\odf\\stations"));
        selectLine(a, QStringLiteral("small.bmp"));
        QVERIFY(a.odfPicture->isVisible());
        QCOMPARE(a.odfLabels[0]->text(), absent("unitName"));
        // Right of the picture the box is one colour: no label shows through.
        const QImage box = a.grab(ModAnalyzer::PictureBox).toImage();
        // The bottom right corner is far from the 20 x 10 picture at the left, so its colour is
        // that of the empty box.
        const QRgb background = box.pixel(box.width() - 1, box.height() - 1);
        for (int y = 0; y < box.height(); ++y) {
            // Starting at 30 leaves out the picture's 20 columns and a small margin. Any other
            // colour from there on would be label text shining through.
            for (int x = 30; x < box.width(); ++x) {
                QVERIFY2(box.pixel(x, y) == background,
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }

        // One round for the picture and one for the message, since the two are separate widgets
        // and both have to go with the list.
        for (const char* name : {"big.bmp", "bad.bmp"}) {
            clickNode(a, QStringLiteral("mods\\M\\bitmaps"));
            selectLine(a, QString::fromLatin1(name));
            QVERIFY(a.odfPicture->isVisible() || a.invalidPictureLabel->isVisible());
            w.rescanModLibrary({});
            QCOMPARE(a.fileList->count(), 0);
            QVERIFY(!a.odfPicture->isVisible() && !a.invalidPictureLabel->isVisible());
            // The full height returns too; otherwise the new tree would stand beside a short list
            // with nothing below it.
            QCOMPARE(a.fileList->height(), 342);
        }
    }

    // --- file operations ------------------------------------------------

    void open_wavePlaysOtherFilesGoToTheShell() {
        MainWindowFixture f;
        const fs::path boom = f.modFile("M", "sounds/boom.wav", "RIFF");
        f.modFile("M", "sounds/Bang.wav", "RIFF");
        f.modFile("M", "sounds/hiss.WAV", "RIFF");
        f.modFile("M", "sounds/notes.txt", "x");
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\sounds"));
        const std::string folder = ss(Pellor) + "\\mods\\M\\sounds\\";

        selectLine(a, QStringLiteral("boom.wav"));
        key(a, Qt::Key_Return, {});
        QCOMPARE(f.sound.played.size(), 1u);
        // The player may be given another spelling of the path than the fixture's, so the test
        // asks whether both lead to the same file.
        QVERIFY(fs::equivalent(f.sound.played[0], boom));
        QVERIFY(f.shell.opened.empty());

        // Only boom.wav, all in small letters, goes to the player. The two sound files with a
        // capital in the name or the extension open through the shell, like the text file.
        for (const char* name : {"Bang.wav", "hiss.WAV", "notes.txt"}) {
            doubleClick(a.fileList->viewport(),
                        rowPoint(a, static_cast<int>(lines(a).indexOf(QString::fromLatin1(name)))));
        }
        // Enter on the number pad acts on the selected line as Return does. notes.txt was clicked
        // last, so it appears twice in the expected list.
        key(a, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(f.shell.opened,
                 (std::vector<std::string>{folder + "Bang.wav", folder + "hiss.WAV",
                                           folder + "notes.txt", folder + "notes.txt"}));
        // Still the one sound from the start: the three double-clicks and Enter played nothing.
        QCOMPARE(f.sound.played.size(), 1u);
        verifyPrompter(f.prompter);
    }

    void copyPaste_acrossFolders_keepsTheSelection() {
        MainWindowFixture f;
        f.modFile("M", "odf/ships/a.odf", "original");
        const fs::path other = f.modFile("M", "odf/stations/s.odf", "s");
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        selectLine(a, QStringLiteral("a.odf"));
        // Copy remembers where the file is, not its contents. A file deleted before Paste is
        // therefore gone for Paste too, which other tests below rely on.
        key(a, Qt::Key_C);
        clickNode(a, QStringLiteral("mods\\M\\odf\\stations"));
        selectLine(a, QStringLiteral("s.odf"));
        key(a, Qt::Key_V);
        QCOMPARE(lines(a), (QStringList{"a.odf", "s.odf"}));
        // Pasting reads the list again, and a.odf now stands above s.odf. The selection has to
        // follow the name to row 1 instead of staying on row 0.
        QCOMPARE(a.selectedLine(), QStringLiteral("s.odf"));
        QCOMPARE(TempPrefix::readFile(other.parent_path() / "a.odf"), std::string("original"));
        QCOMPARE(a.fileList->height(), 173); // s.odf's details are shown again

        // The same again, and into the folder it came from: it exists.
        for (const char* node : {"mods\\M\\odf\\stations", "mods\\M\\odf\\ships"}) {
            clickNode(a, QString::fromLatin1(node));
            f.prompter.expect(
                {"File already exists.", "File exists", PromptIcon::Warning, PromptButtons::Ok});
            key(a, Qt::Key_V);
        }
        QCOMPARE(lines(a), QStringList{"a.odf"});
        verifyPrompter(f.prompter);
    }

    void paste_neverReplaces() {
        MainWindowFixture f;
        // The names differ only in their capitals. Linux would keep them side by side, but the
        // program has to treat them as one file, as Windows does.
        f.modFile("M", "odf/ships/Fdestroy.odf", "mine");
        const fs::path upper = f.modFile("M", "odf/other/FDESTROY.ODF", "theirs");
        const fs::path target = f.mod("M") / "odf" / "weapons";
        fs::create_directories(target);
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        selectLine(a, QStringLiteral("Fdestroy.odf"));
        key(a, Qt::Key_C);

        // Other capitals in the list.
        clickNode(a, QStringLiteral("mods\\M\\odf\\other"));
        f.prompter.expect(
            {"File already exists.", "File exists", PromptIcon::Warning, PromptButtons::Ok});
        // The selection is in a folder whose list shows FDESTROY.ODF; the paste has to be refused,
        // and the contents read below must still be "theirs".
        key(a, Qt::Key_V);
        QCOMPARE(TempPrefix::readFile(upper), std::string("theirs"));

        // A file that came after the list was filled, and a hidden one.
        clickNode(a, QStringLiteral("mods\\M\\odf\\weapons"));
        // The list is read while the folder is empty. The file written next is not in it, so the
        // refusal must come from looking at the disk.
        QCOMPARE(lines(a), QStringList{"(No files found.)"});
        const fs::path late = TempPrefix::writeFile(target / "fdestroy.ODF", "late");
        f.prompter.expect(
            {"File already exists.", "File exists", PromptIcon::Warning, PromptButtons::Ok});
        key(a, Qt::Key_V);
        QCOMPARE(TempPrefix::readFile(late), std::string("late"));
        // After the refusal the list is read again and now shows the file that was in the way.
        QCOMPARE(lines(a), QStringList{"fdestroy.ODF"});
        fs::remove(late);
        TempPrefix::writeFile(target / "fdestroy.odf", "hidden");
        // A hidden file counts as existing as well. Its contents are compared below, as a replaced
        // file could carry the same name.
        TempPrefix::setHidden(target / "fdestroy.odf");
        f.prompter.expect(
            {"File already exists.", "File exists", PromptIcon::Warning, PromptButtons::Ok});
        key(a, Qt::Key_V);
        QCOMPARE(TempPrefix::readFile(target / "fdestroy.odf"), std::string("hidden"));
        verifyPrompter(f.prompter);
    }

    // A mod unpacked on Linux can spell one folder several ways; install
    // takes the files of every spelling, and so do the tree, the list, the
    // preview, Remove and Paste. A name two spellings hold is two lines.
    void folderSpellings_listedRemovedAndPastedAsInstallTakesThem() {
        MainWindowFixture f;
        const fs::path mod = f.mod("M");
        // Sorted by bytes, the three spellings are ODF, Odf and odf. The rest of the test builds
        // on that: "ODF/ships" receives new files, and the a.odf in "Odf/Ships" is listed above
        // the one in "odf/ships".
        f.modFile("M", "ODF/ships/c.odf", "c");
        f.modFile("M", "Odf/Ships/a.odf", "unitName = \"Upper\"\r\n");
        f.modFile("M", "Odf/Ships/b.odf", "b");
        f.modFile("M", "odf/ships/a.odf", "unitName = \"Lower\"\r\n");
        f.modFile("M", "sounds/C.ODF", "copied c");
        f.modFile("M", "sounds/new.odf", "new");
        // "ships" only where the path "odf\ships" does not lead.
        f.modFile("N", "odf/stations/s.odf", "s");
        // The path "odf\\ships" is missing in this mod, though "odf" exists. The search must not
        // stop at the first spelling of "odf" but find "Odf/Ships" as well.
        f.modFile("N", "Odf/Ships/x.odf", "x");
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\N\\odf\\ships"));
        QCOMPARE(lines(a), QStringList{"x.odf"});
        clickNode(a, QStringLiteral("mods\\N\\odf\\stations"));
        QCOMPARE(lines(a), QStringList{"s.odf"});

        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        // Four files from three folders in one list. Both files named a.odf keep their own line
        // instead of one hiding the other.
        QCOMPARE(lines(a), (QStringList{"a.odf", "a.odf", "b.odf", "c.odf"}));

        // Each line is its own file: the preview reads that one.
        pressRow(a, 0);
        QCOMPARE(a.odfLabels[0]->text(), QStringLiteral("unitName = \"Upper\""));
        pressRow(a, 1);
        QCOMPARE(a.odfLabels[0]->text(), QStringLiteral("unitName = \"Lower\""));

        // A name another spelling holds exists already; a new one goes into
        // the first spelling.
        clickNode(a, QStringLiteral("mods\\M\\sounds"));
        selectLine(a, QStringLiteral("C.ODF"));
        key(a, Qt::Key_C);
        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        f.prompter.expect(
            {"File already exists.", "File exists", PromptIcon::Warning, PromptButtons::Ok});
        key(a, Qt::Key_V);
        verifyPrompter(f.prompter);
        // The refused paste must have left nothing in any of the spellings, not only in the one
        // that new files go to.
        for (const char* folder : {"ODF/ships", "Odf/Ships", "odf/ships"}) {
            QVERIFY2(!fs::exists(mod / folder / "C.ODF"), folder);
        }
        QCOMPARE(TempPrefix::readFile(mod / "ODF" / "ships" / "c.odf"), std::string("c"));
        clickNode(a, QStringLiteral("mods\\M\\sounds"));
        selectLine(a, QStringLiteral("new.odf"));
        key(a, Qt::Key_C);
        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        key(a, Qt::Key_V);
        QCOMPARE(lines(a), (QStringList{"a.odf", "a.odf", "b.odf", "c.odf", "new.odf"}));
        QCOMPARE(TempPrefix::readFile(mod / "ODF" / "ships" / "new.odf"), std::string("new"));

        // Remove takes the line's own file, until none of them is left.
        pressRow(a, 1);
        key(a, Qt::Key_D);
        // The second of the two equal lines was the file in "odf/ships"; the one in "Odf/Ships"
        // has to survive.
        QVERIFY(!fs::exists(mod / "odf" / "ships" / "a.odf"));
        QVERIFY(fs::exists(mod / "Odf" / "Ships" / "a.odf"));
        QCOMPARE(lines(a), (QStringList{"a.odf", "b.odf", "c.odf", "new.odf"}));
        // Takes the files away from the top. The comparison inside asks for exactly one line less
        // each time and ends the test when a key press has no effect, so the loop cannot run for
        // ever.
        while (lines(a) != QStringList{"(No files found.)"}) {
            const QStringList before = lines(a);
            pressRow(a, 0);
            key(a, Qt::Key_D);
            QCOMPARE(lines(a),
                     before.mid(1).isEmpty() ? QStringList{"(No files found.)"} : before.mid(1));
        }
        for (const char* folder : {"ODF/ships", "Odf/Ships", "odf/ships"}) {
            QVERIFY2(fs::is_empty(mod / folder), folder);
        }
        verifyPrompter(f.prompter);
    }

    void keys_onThePlaceholder_andWithNothingToPaste() {
        MainWindowFixture f;
        f.modFile("M", "odf/ships/a.odf", "a");
        // An existing folder without files, so that the node is there and its list holds only the
        // placeholder.
        fs::create_directories(f.mod("M") / "odf" / "stations");
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        key(a, Qt::Key_V); // nothing remembered: nothing happens
        selectLine(a, QStringLiteral("a.odf"));
        key(a, Qt::Key_C);
        clickNode(a, QStringLiteral("mods\\M\\odf\\stations"));
        selectLine(a, QStringLiteral("(No files found.)"));
        // The placeholder is no file. If Copy took it, the remembered a.odf would be lost and the
        // paste below would fail.
        key(a, Qt::Key_C); // nothing to copy here
        key(a, Qt::Key_D); // nor to remove
        QCOMPARE(lines(a), QStringList{"(No files found.)"});
        key(a, Qt::Key_V); // but Paste works
        QCOMPARE(lines(a), QStringList{"a.odf"});
        QVERIFY(fs::exists(f.mod("M") / "odf" / "ships" / "a.odf"));

        // The remembered file has gone: Ctrl+V does nothing.
        fs::remove(f.mod("M") / "odf" / "ships" / "a.odf");
        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        // The source is checked when the key is pressed. Nothing is scripted, so a message here
        // would be wrong as well.
        key(a, Qt::Key_V);
        QCOMPARE(lines(a), QStringList{"(No files found.)"});
        verifyPrompter(f.prompter);
    }

    void remove_refillsAndHidesThePicture() {
        MainWindowFixture f;
        writeBmp(f.mod("M") / "bitmaps" / "pic.bmp", {10, 10});
        f.modFile("M", "bitmaps/other.txt");
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\bitmaps"));
        selectLine(a, QStringLiteral("pic.bmp"));
        QVERIFY(a.odfPicture->isVisible());
        // The picture on show is the file being removed. It must leave the screen together with
        // its line, and no other line may be selected in its stead.
        key(a, Qt::Key_D);
        QVERIFY(!fs::exists(f.mod("M") / "bitmaps" / "pic.bmp"));
        QCOMPARE(lines(a), QStringList{"other.txt"});
        QCOMPARE(a.selectedLine(), QString());
        QVERIFY(!a.odfPicture->isVisible());
        // With no selection left there are no details, so the list takes its full height again.
        QCOMPARE(a.fileList->height(), 342);
        verifyPrompter(f.prompter);
    }

    // Names from a zip made on Windows (cp1252 bytes) show readably and work
    // in the preview and in Remove; a name with "\\" is not listed, told once.
    void cp1252Names_previewAndRemove_otherNamesNotListed() {
        MainWindowFixture f;
        // Qt would spell the names in UTF-8: they get their bytes afterwards.
        writeBmp(f.mod("Plain") / "bitmaps" / "plain.bmp", {12, 8});
        // Octal 351 is the byte E9, an e with an acute accent in cp1252 but not valid as UTF-8 on
        // its own. An octal escape ends after three digits, so the "f" that follows is not
        // swallowed as it would be after \\xE9.
        const fs::path bitmaps = f.prefix.modsHost() / "D\351fiant" / "bitmaps";
        // The mod's folder is renamed first; the next line then finds plain.bmp below the new
        // name.
        fs::rename(f.mod("Plain"), bitmaps.parent_path());
        fs::rename(bitmaps / "plain.bmp", bitmaps / "caf\351.bmp");
        // On Linux a backslash is an ordinary character, so this is one file with an odd name and
        // not a path leading upwards.
        f.modFile("D\351fiant", "bitmaps/x\\..\\..\\y.bmp");
        ModAnalyzer& a = openAnalyzer(f.start());
        // Expected before the click, since the message comes up while the folder is being listed.
        // It shows the folder in Windows form, with the accent readable.
        f.prompter.expect({QStringLiteral("Not listed: \"x\\..\\..\\y.bmp\" in ") + Pellor +
                               QStringLiteral("\\mods\\D\u00E9fiant\\bitmaps: Windows does not "
                                              "allow \"\\\" in a name"),
                           QStringLiteral("Pellor"), PromptIcon::Warning});
        clickNode(a, QStringLiteral("mods\\D\u00E9fiant\\bitmaps"));
        verifyPrompter(f.prompter);
        QCOMPARE(lines(a), QStringList{QStringLiteral("caf\u00E9.bmp")});
        // Leaves the folder and comes back, which lists it again. No second message is scripted,
        // so the file has to be remembered as already reported.
        clickNode(a, QStringLiteral("mods\\D\u00E9fiant"));
        clickNode(a, QStringLiteral("mods\\D\u00E9fiant\\bitmaps")); // told already
        verifyPrompter(f.prompter);

        selectLine(a, QStringLiteral("caf\u00E9.bmp"));
        QVERIFY(a.odfPicture->isVisible());
        QCOMPARE(a.odfPicture->pixmap().size(), QSize(12, 8));
        QVERIFY(!a.invalidPictureLabel->isVisible());
        key(a, Qt::Key_D);
        verifyPrompter(f.prompter);
        // Checked by the raw bytes of the name, which shows that Remove got back from the readable
        // text to the file on disk.
        QVERIFY(!fs::exists(bitmaps / "caf\351.bmp"));
        QCOMPARE(lines(a), QStringList{QStringLiteral("(No files found.)")});
    }

    void failedRemoveAndPaste_warnWithTheReason() {
        MainWindowFixture f;
        const fs::path locked = f.modFile("M", "odf/ships/locked.odf", "keep");
        f.modFile("M", "odf/ships/b.odf", "b");
        f.modFile("M", "odf/stations/s.odf", "s");
        // Marks the file read-only so that Remove has a reason to refuse that it can name in its
        // message.
        TempPrefix::setReadOnly(locked);
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        selectLine(a, QStringLiteral("locked.odf"));
        const std::string ships = ss(Pellor) + "\\mods\\M\\odf\\ships\\";
        f.prompter.expect(
            {qs("The file could not be removed.\n\nFile is read-only: " + ships + "locked.odf"),
             "Pellor", PromptIcon::Warning, PromptButtons::Ok});
        key(a, Qt::Key_D);
        QVERIFY(fs::exists(locked));
        // The list is unchanged after the refusal; the failed file keeps its line.
        QCOMPARE(lines(a), (QStringList{"b.odf", "locked.odf"}));

        // A file removed behind the list's back: the list is read again.
        selectLine(a, QStringLiteral("b.odf"));
        // Remembers b.odf before it disappears. The last part of this test pastes it, after
        // writing the file anew at the same place.
        key(a, Qt::Key_C);
        fs::remove(f.mod("M") / "odf" / "ships" / "b.odf");
        f.prompter.expect(
            {qs("The file could not be removed.\n\nFile not found: " + ships + "b.odf"), "Pellor",
             PromptIcon::Warning, PromptButtons::Ok});
        key(a, Qt::Key_D);
        QCOMPARE(lines(a), QStringList{"locked.odf"});

        // Paste into a folder that has gone.
        TempPrefix::writeFile(f.mod("M") / "odf" / "ships" / "b.odf", "b");
        clickNode(a, QStringLiteral("mods\\M\\odf\\stations"));
        // The folder goes after the click, so it is still the current one and Paste has a target
        // that no longer exists. The source must exist at this point, or Ctrl+V would do nothing
        // instead of failing.
        fs::remove_all(f.mod("M") / "odf" / "stations");
        f.prompter.expect({qs("The file could not be pasted.\n\nPath not found: " + ss(Pellor) +
                              "\\mods\\M\\odf\\stations\\b.odf"),
                           "Pellor", PromptIcon::Warning, PromptButtons::Ok});
        key(a, Qt::Key_V);
        QCOMPARE(lines(a), QStringList{"(No files found.)"});
        verifyPrompter(f.prompter);
    }

    // Another Pellor writing: neither Paste nor Remove touches the mod.
    void pasteAndRemove_whileAnotherPellorWrites() {
        MainWindowFixture f;
        f.modFile("M", "odf/ships/a.odf", "a");
        const fs::path s = f.modFile("M", "odf/stations/s.odf", "s");
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        selectLine(a, QStringLiteral("a.odf"));
        key(a, Qt::Key_C);
        clickNode(a, QStringLiteral("mods\\M\\odf\\stations"));
        selectLine(a, QStringLiteral("s.odf"));
        // The lock is held until this variable goes out of scope at the end of the test, so it
        // covers both key presses. Copying came before it and needs no lock.
        const auto held = f.holdWriteLock();
        const ScriptedPrompter::Box refused{
            QString::fromLatin1(MainWindowFixture::WriteLockRefusal), "Pellor", PromptIcon::Warning,
            PromptButtons::Ok};
        // Each of the two operations has to bring its own refusal, so the same box is expected
        // once before each key.
        f.prompter.expect(refused);
        key(a, Qt::Key_V);
        f.prompter.expect(refused);
        key(a, Qt::Key_D);
        verifyPrompter(f.prompter);
        QVERIFY(!fs::exists(s.parent_path() / "a.odf"));
        QVERIFY(fs::exists(s));
        // The refused Remove leaves the line, and the refused Paste adds none.
        QCOMPARE(lines(a), QStringList{"s.odf"});
    }

    void mouse_rowsAndPopUpMenu() {
        MainWindowFixture f;
        for (int i = 0; i < 40; ++i) {
            f.modFile("M",
                      "odf/ships/f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".odf");
        }
        fs::create_directories(f.mod("M") / "odf" / "stations");
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        QMenu* menu = a.fileMenu;

        // The rows as drawn: the last pixel of line 0 is line 0, the next line 1.
        const int bottom = a.fileList->visualItemRect(a.fileList->item(0)).bottom();
        // The last pixel of the first line and the one right below it are the places where a
        // wrongly rounded row height would choose the neighbour.
        QTest::mouseClick(a.fileList->viewport(), Qt::LeftButton, {}, QPoint(20, bottom));
        QCOMPARE(a.selectedLine(), QStringLiteral("f00.odf"));
        QTest::mouseClick(a.fileList->viewport(), Qt::LeftButton, {}, QPoint(20, bottom + 1));
        QCOMPARE(a.selectedLine(), QStringLiteral("f01.odf"));
        QVERIFY(!menu->isVisible()); // no menu for the left button

        // Right press on a line with nothing remembered: Open in bold, no Paste.
        pressRow(a, 2, Qt::RightButton);
        QCOMPARE(a.selectedLine(), QStringLiteral("f02.odf"));
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->defaultAction(), a.openFileItem);
        QVERIFY(a.openFileItem->isEnabled() && a.copyFileItem->isEnabled());
        // Nothing has been copied yet, so Paste cannot be chosen. The next step copies f02.odf
        // through the menu, and the later menus have Paste enabled because of that.
        QVERIFY(!a.pasteFileItem->isEnabled());
        a.copyFileItem->trigger();
        menu->hide();

        // After a scroll the right button still selects the line under the
        // pointer, as a list box does.
        a.fileList->verticalScrollBar()->setValue(10);
        QVERIFY(a.listScrolled());
        pressRow(a, 15, Qt::RightButton);
        QCOMPARE(a.selectedLine(), QStringLiteral("f15.odf"));
        QVERIFY(menu->isVisible());
        QVERIFY(a.pasteFileItem->isEnabled());
        menu->hide();

        // A node click clears the flag; the placeholder disables three items.
        clickNode(a, QStringLiteral("mods\\M\\odf\\stations"));
        QVERIFY(!a.listScrolled());
        pressRow(a, 0, Qt::RightButton);
        QVERIFY(menu->isVisible());
        QVERIFY(!a.openFileItem->isEnabled() && !a.removeFileItem->isEnabled() &&
                !a.copyFileItem->isEnabled());
        // Paste works on the folder, not on a line, so the placeholder does not stand in its way.
        QVERIFY(a.pasteFileItem->isEnabled());
        menu->hide();

        // Below the last line with a file remembered: Paste alone, no default.
        pressRow(a, 8, Qt::RightButton);
        QCOMPARE(a.selectedLine(), QString());
        QVERIFY(menu->isVisible());
        QVERIFY(!a.openFileItem->isVisible() && !a.copyFileItem->isVisible() &&
                !a.removeFileItem->isVisible());
        QVERIFY(a.pasteFileItem->isVisible() && a.pasteFileItem->isEnabled());
        QCOMPARE(menu->defaultAction(), nullptr);
        // Pastes f02.odf, copied from the ships folder earlier, so the placeholder gives way to a
        // real line.
        a.pasteFileItem->trigger();
        menu->hide();
        QCOMPARE(lines(a), QStringList{"f02.odf"});

        // The remembered file has gone: Paste is offered greyed.
        fs::remove(f.mod("M") / "odf" / "ships" / "f02.odf");
        // The source is looked up each time the menu opens, so a file deleted in the meantime
        // greys the item instead of failing later. The menu still opens, because something is
        // remembered.
        pressRow(a, 8, Qt::RightButton);
        QVERIFY(menu->isVisible() && !a.pasteFileItem->isEnabled());
        menu->hide();
        verifyPrompter(f.prompter);
    }

    // The main window's shortcuts stay in the main window: in the analyzer
    // the keys are the analyzer's own or the controls' ordinary ones.
    void mainWindowShortcuts_doNothingInTheAnalyzer() {
        MainWindowFixture f;
        f.modFile("M", "odf/ships/a.odf");
        f.modFile("M", "odf/ships/b.odf");
        MainWindow& w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // With a mod selected the commands of the main window have something to work on, so their
        // silence below is not for want of a mod.
        QVERIFY(w.selectMod(QStringLiteral("M")));
        ModAnalyzer& a = openAnalyzer(w);
        // The analyzer itself active (a tool window counts as active already
        // while its parent is).
        a.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &a);
        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        selectLine(a, QStringLiteral("a.odf"));
        const QList<QWidget*> before = w.findChildren<QWidget*>();
        int triggered = 0;
        // The search goes through all levels below the main window, so any command set off by a
        // stray key raises the counter, whichever menu it belongs to.
        for (QAction* action : w.findChildren<QAction*>()) {
            connect(action, &QAction::triggered, &a, [&triggered] { ++triggered; });
        }
        // Shortcuts of the main window that have no meaning of their own in the file list. Ctrl+C,
        // Ctrl+V and Ctrl+D are left out because the list uses them; they are sent to the tree
        // alone further down.
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Delete, {}},
            {Qt::Key_I, Qt::ControlModifier},
            {Qt::Key_U, Qt::ControlModifier},
            {Qt::Key_E, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier},
            {Qt::Key_H, Qt::ControlModifier},
            {Qt::Key_M, Qt::ControlModifier},
            {Qt::Key_W, Qt::ControlModifier},
            {Qt::Key_R, Qt::ControlModifier},
            {Qt::Key_F1, {}},
        };
        for (QWidget* target :
             {static_cast<QWidget*>(a.fileList), static_cast<QWidget*>(a.folderTree)}) {
            target->setFocus();
            for (const auto& [k, mods] : keys) {
                QTest::keyClick(target, k, mods);
            }
        }
        // Ctrl+C, Ctrl+V and Ctrl+D in the tree are no file operations either.
        for (Qt::Key k : {Qt::Key_C, Qt::Key_V, Qt::Key_D, Qt::Key_L}) {
            QTest::keyClick(a.folderTree, k, Qt::ControlModifier);
        }
        QCOMPARE(triggered, 0);
        // A command might open a window or a box without being counted; that would show as an
        // additional widget.
        QCOMPARE(w.findChildren<QWidget*>().size(), before.size());
        QVERIFY(fs::exists(f.mod("M")));
        QCOMPARE(lines(a), (QStringList{"a.odf", "b.odf"}));
        verifyPrompter(f.prompter);

        // In the main window they still work.
        w.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &w);
        w.modList->setFocus();
        QTest::keyClick(w.modList, Qt::Key_F1, {});
        // The check on the test itself: the same counter does rise when a shortcut is used where
        // it belongs.
        QCOMPARE(triggered, 1);
    }

    // After a scroll a click selects the line under the pointer, and a
    // double-click, Enter and the menu act on that line, not on one that
    // was selected before and has scrolled out of sight.
    void scrolledList_clicksActOnTheLineUnderThePointer() {
        MainWindowFixture f;
        for (int i = 0; i < 200; ++i) {
            // Names padded to three digits keep line n on ship n, and the unit name carries the
            // same number, so the first label tells which file was really read.
            f.modFile("M",
                      QStringLiteral("odf/ships/ship%1.odf")
                          .arg(i, 3, 10, QLatin1Char('0'))
                          .toStdString(),
                      "unitName = \"Ship " + std::to_string(i) + "\"\r\n");
        }
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        selectLine(a, QStringLiteral("ship001.odf"));
        a.fileList->verticalScrollBar()->setValue(10);
        QVERIFY(a.listScrolled());

        pressRow(a, 12);
        QCOMPARE(a.selectedLine(), QStringLiteral("ship012.odf"));
        QCOMPARE(a.odfLabels[0]->text(), QStringLiteral("unitName = \"Ship 12\""));
        // The arrow keys show the next line as a click on it does.
        key(a, Qt::Key_Down, {});
        QCOMPARE(a.selectedLine(), QStringLiteral("ship013.odf"));
        const QStringList byKey = labelTexts(a);
        pressRow(a, 14);
        pressRow(a, 13);
        QCOMPARE(labelTexts(a), byKey);
        QCOMPARE(byKey.front(), QStringLiteral("unitName = \"Ship 13\""));
        doubleClick(a.fileList->viewport(), rowPoint(a, 15));
        QCOMPARE(a.selectedLine(), QStringLiteral("ship015.odf"));
        // Return opens the line that the double-click has selected, so the shell gets ship015.odf
        // twice.
        key(a, Qt::Key_Return, {});
        const std::string folder = ss(Pellor) + "\\mods\\M\\odf\\ships\\";
        QCOMPARE(f.shell.opened,
                 (std::vector<std::string>{folder + "ship015.odf", folder + "ship015.odf"}));

        pressRow(a, 20, Qt::RightButton);
        QCOMPARE(a.selectedLine(), QStringLiteral("ship020.odf"));
        QTRY_VERIFY(a.fileMenu->isVisible());
        a.removeFileItem->trigger();
        a.fileMenu->hide();
        QVERIFY(!fs::exists(f.mod("M") / "odf/ships/ship020.odf"));
        // The file selected before the scroll is the one that a wrong target would have cost.
        QVERIFY(fs::exists(f.mod("M") / "odf/ships/ship001.odf"));
        QCOMPARE(lines(a).size(), 199);
        verifyPrompter(f.prompter);
    }

    // Every pixel of both list heights selects the line drawn there, before
    // and after a scroll; below the last line nothing is selected.
    void everyPixel_selectsTheLineDrawnThere_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("files");
        // Twelve files leave empty space below the last line, sixty make the list scroll. In
        // stations the .odf files show details, so that row covers the short list.
        QTest::newRow("long list, short folder") << "bitmaps"
                                                 << ".txt" << 342 << 12;
        QTest::newRow("long list") << "bitmaps"
                                   << ".txt" << 342 << 60;
        QTest::newRow("short list") << "odf\\stations"
                                    << ".odf" << 173 << 60;
    }
    void everyPixel_selectsTheLineDrawnThere() {
        QFETCH(QString, folder);
        QFETCH(QString, extension);
        QFETCH(int, height);
        QFETCH(int, files);
        MainWindowFixture f;
        for (int i = 0; i < files; ++i) {
            f.modFile("M", ss(QString(folder).replace(u'\\', u'/') +
                              QStringLiteral("/f%1").arg(i, 2, 10, QLatin1Char('0')) + extension));
        }
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\") + folder);
        // Selecting a line first brings the list to its final height. Otherwise it could change
        // under the first click of the loop.
        pressRow(a, 0);
        QCOMPARE(a.fileList->height(), height);
        for (int scroll : {0, 7}) {
            // The twelve lines fit without scrolling, so the scroll bar cannot reach 7 and the
            // second round is left out for them.
            if (scroll > 0 && a.fileList->verticalScrollBar()->maximum() < scroll) {
                continue;
            }
            a.fileList->verticalScrollBar()->setValue(scroll);
            QWidget* viewport = a.fileList->viewport();
            for (int y = 0; y < viewport->height(); ++y) {
                // Read before the click, which may move the list when it selects a line that is
                // cut off.
                const QModelIndex under = a.fileList->indexAt(QPoint(20, y));
                QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, y));
                const QString want = under.isValid() ? under.data().toString() : QString();
                // A point on a line must select it in any state. A point on empty space is checked
                // only while the list has not been scrolled.
                if (under.isValid() || !a.listScrolled()) {
                    QVERIFY2(a.selectedLine() == want,
                             qPrintable(QStringLiteral("y %1, scroll %2: %3 instead of %4")
                                            .arg(y)
                                            .arg(scroll)
                                            .arg(a.selectedLine(), want)));
                }
            }
        }
    }

    // Opening the window, or choosing its menu command again, clicks no
    // node: nothing is selected, the list is empty, a double-click on the
    // tree's empty space opens nothing and Ctrl+V pastes nowhere.
    void opening_selectsNoNode() {
        MainWindowFixture f;
        f.modFile("M", "odf/ships/a.odf");
        // A file directly in the mods folder: had opening the window selected the root, the list
        // would show it instead of staying empty.
        TempPrefix::writeFile(f.prefix.modsHost() / "stray.txt", "x");
        MainWindow& w = f.start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The first round sees a new window, the second the same one rebuilt after a node was
        // clicked and a file was copied.
        for (int round = 0; round < 2; ++round) {
            ModAnalyzer& a = openAnalyzer(w);
            QVERIFY(QTest::qWaitForWindowActive(&a));
            QTRY_VERIFY(a.folderTree->hasFocus());
            QVERIFY(a.folderTree->selectedItems().isEmpty());
            QCOMPARE(a.fileList->count(), 0);
            // The last clicked folder is kept through the rebuild although no node is selected, so
            // "current folder" and "selected node" are two different things here.
            QCOMPARE(a.currentFolderPath(), std::string(round == 0 ? "" : "mods\\M\\odf\\ships"));
            // The hard case is the second round: a file is remembered and a current folder is
            // known, yet without a selected node nothing may be pasted.
            key(a, Qt::Key_V);
            pressRow(a, 2, Qt::RightButton);
            QVERIFY(!a.fileMenu->isVisible());
            QCOMPARE(a.fileList->count(), 0);
            // On empty space: the last clicked folder, and none before a click.
            doubleClick(a.folderTree->viewport(), QPoint(100, 300));
            QCOMPARE(f.shell.opened,
                     round == 0 ? std::vector<std::string>{}
                                : std::vector<std::string>{ss(Pellor) + "\\mods\\M\\odf\\ships"});
            if (round == 0) {
                clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
                selectLine(a, QStringLiteral("a.odf"));
                key(a, Qt::Key_C);
                // Rebuilds once here and once more at the top of the next round, so choosing the
                // command repeatedly is covered as well.
                w.analyzeModItem->trigger(); // the same window, rebuilt
            }
        }
        // Collects all names below the program's folder, so a file pasted in any place, and not
        // just in the expected one, would make the sets differ.
        std::set<std::string> pellorFiles;
        for (const auto& entry :
             fs::recursive_directory_iterator(f.prefix.modsHost().parent_path())) {
            pellorFiles.insert(
                fs::relative(entry.path(), f.prefix.modsHost().parent_path()).string());
        }
        QCOMPARE(pellorFiles,
                 (std::set<std::string>{"mods", "mods/M", "mods/M/odf", "mods/M/odf/ships",
                                        "mods/M/odf/ships/a.odf", "mods/stray.txt"}));
        verifyPrompter(f.prompter);
    }

    void mouse_belowTheLinesWithNothingRemembered_noMenu() {
        MainWindowFixture f;
        f.modFile("M", "odf/ships/a.odf");
        ModAnalyzer& a = openAnalyzer(f.start());
        clickNode(a, QStringLiteral("mods\\M\\odf\\ships"));
        // The list has one line and nothing was copied, so there is neither a line to act on nor a
        // file to paste, and a menu would have no usable item.
        pressRow(a, 5, Qt::RightButton);
        QVERIFY(!a.fileMenu->isVisible());
    }
};

QTEST_MAIN(ModAnalyzerTest)
#include "ModAnalyzerTest.moc"
