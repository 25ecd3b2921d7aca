/*
 * Builds the labels that windows share, draws their captions and suspends painting of one window
 * at a time. A mnemonic caption is converted to rich text for display, while its raw form is
 * stored as a property on the label, from which captionOf reads it back. The label builders start
 * from makeLabel's plain text and then change format, font or wrapping as needed. Freezing goes
 * through one shared pointer, so a second freeze releases the first window instead of nesting.
 */
#include "app/modMisc.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

// The resources of a static library are registered by hand, from outside any
// namespace.
static void initPellorResources() {
    Q_INIT_RESOURCE(pellor);
}

namespace pellor {

namespace {

constexpr const char* CaptionProperty = "pellorCaption";

// A QPointer turns null when its window is destroyed, so a thaw that comes after the window has
// gone touches nothing.
QPointer<QWidget>& lockedWindow() {
    static QPointer<QWidget> window;
    return window;
}

} // namespace

// Walks the caption once and escapes each shown character, so markup in it appears as text. "&File
// && more" gives an underlined F, then "ile ", one escaped "&" and " more".
QString mnemonicToHtml(const QString& caption) {
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (qsizetype i = 0; i < caption.size(); ++i) {
        QChar c = caption.at(i);
        if (c == u'&') {
            if (i + 1 >= caption.size()) {
                break; // a trailing "&" marks nothing and is not shown
            }
            ++i;
            c = caption.at(i);
            if (c != u'&') {
                html += QStringLiteral("<u>") + QString(c).toHtmlEscaped() + QStringLiteral("</u>");
                continue;
            }
        }
        html += QString(c).toHtmlEscaped();
    }
    html += QStringLiteral("</span>");
    return html;
}

void setMnemonicCaption(QLabel* label, const QString& caption) {
    // The raw caption has to be kept apart because text() returns the generated HTML from here on.
    label->setProperty(CaptionProperty, caption);
    label->setTextFormat(Qt::RichText);
    label->setText(mnemonicToHtml(caption));
}

QString captionOf(const QLabel* label) {
    const QVariant caption = label->property(CaptionProperty);
    // A label that never went through setMnemonicCaption has no such property, so its own text is
    // the caption.
    return caption.isValid() ? caption.toString() : label->text();
}

void setLineHeight(QLabel* label, int pixels) {
    // Plain text is escaped and keeps its spaces through pre-wrap; text in another format is taken
    // as markup already and goes in unchanged. The caption property is left alone, so captionOf
    // still answers for mnemonic labels.
    const QString html = label->textFormat() == Qt::PlainText
                             ? QStringLiteral("<span style=\"white-space:pre-wrap\">") +
                                   label->text().toHtmlEscaped() + QStringLiteral("</span>")
                             : label->text();
    label->setTextFormat(Qt::RichText);
    label->setText(
        QStringLiteral("<p style=\"margin:0; line-height:%1px; -qt-line-height-type:fixed\">")
            .arg(pixels) +
        html + QStringLiteral("</p>"));
}

void FreezeWindow(QWidget* window) {
    // Releasing the earlier window first keeps it from staying unpainted once the pointer moves
    // on. A null argument therefore only thaws.
    ThawWindow();
    if (window) {
        window->setUpdatesEnabled(false);
        lockedWindow() = window;
    }
}

void ThawWindow() {
    if (QWidget* window = lockedWindow()) {
        window->setUpdatesEnabled(true);
        window->update();
    }
    lockedWindow() = nullptr;
}

QWidget* frozenWindow() {
    return lockedWindow();
}

QFont applicationFont() {
    QFont font(QStringLiteral("Nimbus Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    return font;
}

QFont invalidPictureFont() {
    QFont font = applicationFont();
    // Setting a point size replaces the pixel size taken over from the application font.
    font.setPointSize(24);
    font.setBold(true);
    return font;
}

QIcon programIcon() {
    // The static initialiser registers the resources once, on the first call, before the icon path
    // below is looked up.
    static const bool registered = [] {
        initPellorResources();
        return true;
    }();
    (void)registered;
    return QIcon(QStringLiteral(":/pellor/pellor.svg"));
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, QRect place) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    // Qt would otherwise guess the format, and text that looks like HTML would be rendered as
    // such.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

QLabel* makeInvalidPictureLabel(QWidget* parent, const QString& caption, QRect place) {
    auto* label = makeLabel(parent, QStringLiteral("lblInvalidPic"), caption, place);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFont(invalidPictureFont());
    label->hide();
    return label;
}

ModInfoLabels makeModInfoLabels(QWidget* parent, QPoint topLeft) {
    // Offsets count down from topLeft: with topLeft at (10, 20), the maker value at offset 12
    // lands at (10, 32).
    const auto at = [topLeft](int dy, int width, int height) {
        return QRect(topLeft.x(), topLeft.y() + dy, width, height);
    };
    ModInfoLabels l{};
    l.makerCaption = makeLabel(parent, QStringLiteral("lblModMaker"),
                               QStringLiteral("Maker(s) of current mod:"), at(0, 116, 13));
    l.makerValue = makeLabel(parent, QStringLiteral("lblModsMaker"), {}, at(12, 185, 13));
    l.descriptionCaption = makeLabel(parent, QStringLiteral("lblModDescription"),
                                     QStringLiteral("Description:"), at(36, 81, 13));
    l.descriptionValue =
        makeLabel(parent, QStringLiteral("lblModsDescription"), {}, at(48, 189, 53));
    l.otherHeadingValue =
        makeLabel(parent, QStringLiteral("lblModsOtherHeading"), {}, at(108, 189, 13));
    l.otherValue = makeLabel(parent, QStringLiteral("lblModsOther"), {}, at(120, 189, 65));
    l.versionCaption = makeLabel(parent, QStringLiteral("lblModVersion"),
                                 QStringLiteral("Version:"), at(196, 81, 13));
    l.versionValue = makeLabel(parent, QStringLiteral("lblModsVersion"), {}, at(208, 185, 13));
    for (QLabel* value :
         {l.makerValue, l.descriptionValue, l.otherHeadingValue, l.otherValue, l.versionValue}) {
        value->setWordWrap(true);
    }
    setMnemonicCaption(l.otherHeadingValue, QStringLiteral("Comments:"));
    return l;
}

} // namespace pellor
