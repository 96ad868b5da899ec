/*
 * Draws two kinds of clickable list row by hand on top of QAbstractButton, which supplies the
 * press, click and keyboard behaviour. Each constructor stores the texts, fills in the accessible
 * name and description, and wires the click to the given action. Each paint event then reads the
 * palette afresh and layers the hover or press wash, the bottom rule and the texts, in that order.
 * The height a row asks for and the positions its texts are painted at come from separate
 * constants that have to agree.
 */
#include "ui/features/quran/views/widgets/quran_surah_row.h"

#include "ui/core/theme/app_fonts.h"
#include "ui/features/quran/views/widgets/quran_kit.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Sizes of the surah row, as laid out.
constexpr int rowPaddingX = 4;
constexpr int rowPaddingY = 14;
constexpr int numberColumn = 34;
constexpr int arabicColumn = 88;

void paintRowRule(QPainter& painter, const QWidget* row, const QuranPalette& palette)
{
    QColor rule = palette.border();
    // Scales the alpha the border colour already has instead of replacing it, so a border at 0.5
    // gives a rule at 0.225.
    rule.setAlphaF(rule.alphaF() * 0.45);
    painter.fillRect(QRectF(0, row->height() - 1, row->width(), 1), rule);
}

void paintPressed(QPainter& painter, const QAbstractButton* row, const QuranPalette& palette)
{
    // An idle row gets no wash. Hover shows promptly because both constructors set WA_Hover, which
    // makes Qt repaint when the pointer enters or leaves.
    if (!row->isDown() && !row->underMouse())
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(row->rect()), 12, 12);
    QColor wash = palette.colors.primary;
    wash.setAlphaF(row->isDown() ? 0.10 : 0.04);
    painter.fillPath(path, wash);
}

} // namespace

// The argument is moved into _surah first, so the body has to read the member and not the
// parameter.
QuranSurahRow::QuranSurahRow(Surah surah, bool stoppingPoint, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , _surah(std::move(surah))
    , _stoppingPoint(stoppingPoint)
{
    setText(_surah.nameSimple);
    setAccessibleName(_surah.nameSimple);
    setAccessibleDescription(detailText(_surah));
    setObjectName(QStringLiteral("quran-surah-%1").arg(_surah.id));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // An empty std::function throws when called, so a row without an action is left unconnected
    // and a click does nothing.
    if (action)
        connect(this, &QAbstractButton::clicked, this, std::move(action));
}

QString QuranSurahRow::detailText(const Surah& surah)
{
    return surah.nameMeaning() + QStringLiteral(" · ") + QString::number(surah.versesCount) + QStringLiteral(" ayahs");
}

QSize QuranSurahRow::sizeHint() const
{
    // These line heights and gaps must match blockHeight in paintEvent. A plain row needs 43 + 28
    // = 71 and is raised to the minimum of 82; a stopping point needs 62 + 28 = 90 and exceeds it.
    const int texts = 23 + 3 + 17 + (_stoppingPoint ? 4 + 15 : 0);
    return { 320, std::max(minimumRowHeight, texts + 2 * rowPaddingY) };
}

void QuranSurahRow::paintEvent(QPaintEvent*)
{
    const QuranPalette palette = QuranPalette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPressed(painter, this, palette);
    paintRowRule(painter, this, palette);

    const QRect inner = rect().adjusted(rowPaddingX, rowPaddingY, -rowPaddingX, -rowPaddingY);
    const TextStyle number = quranStyle(palette.colors.textTertiary, 12);
    painter.setFont(number.font());
    painter.setPen(number.color);
    painter.drawText(QRect(inner.left(), inner.top(), numberColumn, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
        QString::number(_surah.id));

    const int textLeft = inner.left() + numberColumn + 8;
    const int textRight = inner.right() - arabicColumn - 10;
    const TextStyle name = quranStyle(palette.colors.textPrimary, 15, std::nullopt, 600);
    const TextStyle detail = quranStyle(palette.colors.textSecondary, 11);
    const TextStyle marker = quranStyle(palette.accentInk(), 10);
    const int blockHeight = 23 + 3 + 17 + (_stoppingPoint ? 4 + 15 : 0);
    // Centres the block between the paddings: in an 82 high row, inner is 54 high and the block
    // 43, so the text starts 5 below inner.top(). At 90 with the marker the block fills inner
    // exactly.
    int y = inner.top() + (inner.height() - blockHeight) / 2;
    // A row narrower than its fixed columns would give a negative width, so it stops at 0. At 320
    // wide the texts run from 46 to 217, which leaves 171.
    const int width = std::max(0, textRight - textLeft);
    // Draws one elided line at y and moves y down by its height, so the calls below must stay in
    // visual order with the gaps added between them.
    auto line = [&](const TextStyle& style, const QString& text, int height) {
        painter.setFont(style.font());
        painter.setPen(style.color);
        painter.drawText(QRect(textLeft, y, width, height), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(style.font()).elidedText(text, Qt::ElideRight, width));
        y += height;
    };
    line(name, _surah.nameSimple, 23);
    y += 3;
    line(detail, detailText(_surah), 17);
    if (_stoppingPoint) {
        y += 4;
        line(marker, QStringLiteral("Your stopping point"), 15);
    }

    QFont arabic(AppFonts::tanzilHafs);
    arabic.setPixelSize(24);
    painter.setFont(arabic);
    painter.setPen(palette.colors.textPrimary);
    // AlignAbsolute keeps the name at the physical right edge even when the layout direction is
    // right to left.
    painter.drawText(QRect(inner.right() - arabicColumn, inner.top(), arabicColumn, inner.height()),
        Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, _surah.nameArabic);
}

QuranBrowserRow::QuranBrowserRow(QString title, QString subtitle, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , _subtitle(std::move(subtitle))
{
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(_subtitle);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (action)
        connect(this, &QAbstractButton::clicked, this, std::move(action));
}

QSize QuranBrowserRow::sizeHint() const { return { 320, 68 }; }

void QuranBrowserRow::paintEvent(QPaintEvent*)
{
    const QuranPalette palette = QuranPalette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPressed(painter, this, palette);
    paintRowRule(painter, this, palette);
    // The right inset of 32 keeps the texts clear of the chevron, whose strokes reach from 19 to
    // 14 pixels before the edge.
    const QRect inner = rect().adjusted(rowPaddingX + 4, 12, -rowPaddingX - 28, -12);
    const TextStyle title = quranStyle(palette.colors.textPrimary, 15, std::nullopt, 600);
    const TextStyle subtitle = quranStyle(palette.colors.textSecondary, 11);
    painter.setFont(title.font());
    painter.setPen(title.color);
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), 23), Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.setFont(subtitle.font());
    painter.setPen(subtitle.color);
    // The title takes 23 pixels and a gap of 3 follows, hence the offset of 26. The subtitle ends
    // at 12 + 26 + 17 = 55, inside the fixed height of 68.
    painter.drawText(QRect(inner.left(), inner.top() + 26, inner.width(), 17), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(subtitle.font()).elidedText(_subtitle, Qt::ElideRight, inner.width()));
    // The chevron.
    QPen pen(palette.colors.textTertiary, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QPointF tip(width() - 14, height() / 2.0);
    painter.drawLine(tip + QPointF(-5, -6), tip);
    painter.drawLine(tip + QPointF(-5, 6), tip);
}
