/*
 * Draws the sidebar and feeds it: navigation items, a Hijri date card and an account row, along
 * with the logo mark and the update banner. Taps go out through callbacks given at construction;
 * the selected section comes back through DesktopSidebar::setSection(), which marks the items and
 * builds a fresh account row. The date card follows the view model's change signal, and the
 * account row loads its profile in a coroutine. Painted backgrounds read the palette as they
 * paint, while the wordmark and the account labels are restyled by a ThemeBinding.
 */
#include "ui/features/desktop/views/desktop_sidebar.h"

#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/backend/backend_auth.h"
#include "platform/backend/backend_client.h"
#include "platform/url_launcher/url_launcher.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/theme/text_style.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/desktop_card.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"
#include "data/services/auth_service.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/desktop/view_models/hijri_almanac.h"
#include "ui/features/desktop/view_models/today_view_model.h"
#include "ui/features/desktop/widgets/desktop_avatar.h"
#include "utils/app_formatters.h"
#include "utils/arabic_digits.h"
#include "platform/network/remote_address.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kNavRadius = 10;
constexpr int kNavHoverMs = 140;
constexpr double kNavGlyph = 20;

} // namespace

// The texts must match the shortcuts the shell registers. Settings also answers to Ctrl+3, but the
// hint names the comma form.
QString desktopSectionHint(DesktopSection section)
{
    switch (section) {
    case DesktopSection::today:
        return QStringLiteral("Ctrl+1");
    case DesktopSection::hijriCalendar:
        return QStringLiteral("Ctrl+2");
    case DesktopSection::support:
        return QStringLiteral("Ctrl+4");
    case DesktopSection::settings:
        return QStringLiteral("Ctrl+,");
    }
    return {};
}

// ---- Logo mark ----

DesktopLogoMark::DesktopLogoMark(int size, QColor color, QWidget* parent)
    : QWidget(parent)
    , _size(size)
    , _color(std::move(color))
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Velunor"));
}

void DesktopLogoMark::setColor(const QColor& color)
{
    _color = color;
    update();
}

// Dark themes get a fixed opaque tone; light ones follow the palette's text colour.
QColor DesktopLogoMark::tintFor(bool isDark, const QColor& paletteText)
{
    return isDark ? QColor::fromRgba(0xFFF3E6C8u) : paletteText;
}

void DesktopLogoMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = _size;
    // A crescent: the disc less a disc moved up and to the right.
    QPainterPath disc;
    // Coordinates are fractions of the side, so the mark scales freely: at size 54 the disc has
    // its centre at (24.84, 29.16) and radius 20.52.
    disc.addEllipse(QPointF(s * 0.46, s * 0.54), s * 0.38, s * 0.38);
    QPainterPath bite;
    bite.addEllipse(QPointF(s * 0.62, s * 0.42), s * 0.32, s * 0.32);
    QPainterPath mark = disc.subtracted(bite);
    // A four-pointed star in the crescent's opening.
    const QPointF c(s * 0.74, s * 0.36);
    const double outer = s * 0.14;
    const double inner = s * 0.045;
    QPainterPath star;
    for (int i = 0; i < 8; ++i) {
        // Starts straight up, as y grows downward, and turns 45 degrees per step, with even steps
        // on the outer radius. At size 54 the star's centre is (39.96, 19.44) and its first point
        // (39.96, 11.88).
        const double angle = M_PI / 4 * i - M_PI / 2;
        const double r = i % 2 == 0 ? outer : inner;
        const QPointF point(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
        i == 0 ? star.moveTo(point) : star.lineTo(point);
    }
    star.closeSubpath();
    // The star fits wholly inside the bite: its centre is about 0.134 of the side from the bite's
    // centre, and 0.134 + 0.14 is under the 0.32 radius. Overlap with the crescent would leave
    // holes under the path's default odd-even fill.
    mark.addPath(star);
    p.fillPath(mark, _color);
}

// ---- Navigation item ----

SidebarNavItem::SidebarNavItem(const Glyph& glyph, const QString& label, const QString& hint, std::function<void()> onTap,
    QWidget* parent)
    : QWidget(parent)
    , _glyph(glyph)
    , _label(label)
    , _hint(hint)
    , _onTap(std::move(onTap))
    , _background(new ColorTween(kNavHoverMs, this, [this] { update(); }))
{
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(38);
    setAttribute(Qt::WA_Hover);
    // A theme change sets the colour at once; only hover and selection animate.
    new ThemeBinding(this, [this] { _background->setImmediate(_backgroundTarget()); });
    _background->setImmediate(_backgroundTarget());
}

// Selection wins over hover. With an opaque fill the hover state has alpha 0.6, and the resting
// state is the same colour at alpha 0, so the tween changes only opacity.
QColor SidebarNavItem::_backgroundTarget() const
{
    const DesktopPalette palette = DesktopPalette::of(this);
    if (_selected)
        return palette.fill;
    if (_hovered)
        return ColorUtils::withAlpha(palette.fill, palette.fill.alphaF() * 0.6);
    return ColorUtils::withAlpha(palette.fill, 0);
}

void SidebarNavItem::setSelected(bool selected)
{
    if (_selected == selected)
        return;
    _selected = selected;
    _background->animateTo(_backgroundTarget());
    // The label weight and the glyph style change too, so a repaint is due even if the background
    // stays as it was.
    update();
}

QAccessible::State SidebarNavItem::accessibleState() const
{
    QAccessible::State state;
    state.selectable = true;
    state.selected = _selected;
    return state;
}

void SidebarNavItem::accessiblePress()
{
    if (_onTap)
        _onTap();
}

void SidebarNavItem::enterEvent(QEnterEvent*)
{
    _hovered = true;
    _background->animateTo(_backgroundTarget());
}

void SidebarNavItem::leaveEvent(QEvent*)
{
    _hovered = false;
    _background->animateTo(_backgroundTarget());
}

void SidebarNavItem::mouseReleaseEvent(QMouseEvent* event)
{
    // Acting on release lets the user drag off the item to cancel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
        _onTap();
}

void SidebarNavItem::paintEvent(QPaintEvent*)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Painting::roundedBox(p, QRectF(rect()), kNavRadius, _background->value());

    const QColor labelColor = _selected || _hovered ? palette.text : palette.text2;
    // At the fixed height of 38 the 20-pixel glyph starts at y 9.
    const QRectF glyphRect(12, (height() - kNavGlyph) / 2.0, kNavGlyph, kNavGlyph);
    GlyphIcon::paint(p, glyphRect, _glyph, _selected ? GlyphStyle::duotone : GlyphStyle::regular,
        _selected ? palette.highlight : labelColor);

    const TextStyle hintStyle = DesktopType::sans(11);
    p.setFont(hintStyle.font());
    // The hint is measured first, since the label gets the width it leaves.
    const double hintWidth = QFontMetricsF(p.font()).horizontalAdvance(_hint);
    const QRectF hintRect(width() - 12 - hintWidth, 0, hintWidth, height());
    p.setPen(palette.text3);
    p.drawText(hintRect, Qt::AlignVCenter | Qt::AlignRight, _hint);

    p.setFont(DesktopType::sans(14, std::nullopt, _selected ? 600 : 500).font());
    p.setPen(labelColor);
    p.drawText(_labelRect(hintWidth), Qt::AlignVCenter | Qt::AlignLeft, shownLabel());
}

QRectF SidebarNavItem::_labelRect(double hintWidth) const
{
    // The label starts at 12 + 20 + 12 = 44. With a width of 200 and a hint of 36, it gets 200 -
    // 12 - 36 - 8 - 44 = 100 pixels.
    const double left = 12 + kNavGlyph + 12;
    return QRectF(left, 0, width() - 12 - hintWidth - 8 - left, height());
}

QString SidebarNavItem::shownLabel() const
{
    const double hintWidth = QFontMetricsF(DesktopType::sans(11).font()).horizontalAdvance(_hint);
    // Must use the size and weight paintEvent() draws with, or the text would be cut at the wrong
    // place; selected labels are heavier and so may be cut sooner.
    const QFont font = DesktopType::sans(14, std::nullopt, _selected ? 600 : 500).font();
    return QFontMetricsF(font).elidedText(_label, Qt::ElideRight, _labelRect(hintWidth).width());
}

// ---- Account row ----

namespace {

// The signed-out avatar: a filled circle with the user glyph.
class SignedOutAvatar final : public QWidget {
public:
    SignedOutAvatar() { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const DesktopPalette palette = DesktopPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(palette.fill);
        p.setPen(QPen(palette.lineStrong, 1));
        // The half-pixel inset keeps the one-pixel outline inside the widget.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        GlyphIcon::paint(p, QRectF(7, 7, 18, 18), Glyph::named(QStringLiteral("user-circle")), GlyphStyle::regular,
            palette.text2);
    }
};

} // namespace

SidebarAccountRow::SidebarAccountRow(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("sidebarAccountRow"));
    setCursor(Qt::PointingHandCursor);
    const DesktopPalette palette = DesktopPalette::of(parent);
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(10, 8, 10, 8);
    _row->setSpacing(10);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    _title = StyledText::label(QString(), DesktopType::sans(13, std::nullopt, 500), palette.text);
    _detail = StyledText::label(QString(), DesktopType::sans(11), palette.text3);
    // "Sign-in is not set up on this computer." takes two lines in the sidebar's width.
    _detail->setWordWrap(true);
    column->addWidget(_title);
    column->addWidget(_detail);
    _row->addLayout(column, 1);
    // Gives the row an avatar and the signed-out texts before _load() has anything to show.
    _show(std::nullopt);
    new ThemeBinding(this, [this] {
        const DesktopPalette p = DesktopPalette::of(this);
        StyledText::apply(_title, DesktopType::sans(13, std::nullopt, 500), p.text);
        StyledText::apply(_detail, DesktopType::sans(11), p.text3);
    });
    detached(_load(), QStringLiteral("sidebar account row"));
    // Every sign-in change (and the current state, on subscribing) loads again;
    // without a backend there is nothing to follow.
    if (BackendClient::isInitialized())
        BackendClient::instance().auth().onAuthStateChange(this, [this](const AuthState&) {
            detached(_load(), QStringLiteral("sidebar account row"));
        });
}

// Shows the profile at hand first, then the refreshed one. A refresh that brings nothing leaves
// the row as it was.
QCoro::Task<> SidebarAccountRow::_load()
{
    // setSection() replaces this row on each section change, so it can be deleted during the
    // refresh.
    QPointer<SidebarAccountRow> self(this);
    _show(DesktopProfile::current());
    const std::optional<DesktopProfile> fresh = co_await DesktopProfile::refresh();
    if (self && fresh)
        self->_show(fresh);
}

void SidebarAccountRow::_show(const std::optional<DesktopProfile>& profile)
{
    // The avatar test lets the first call through: there both the given and the stored profile are
    // empty and would compare equal.
    if (_avatar && profile == _profile)
        return;
    _profile = profile;
    if (_avatar) {
        // Hidden now so the layout stops giving it room; deleted later from the event loop.
        _avatar->hide();
        _avatar->deleteLater();
    }
    const int size = 32;
    if (profile) {
        _avatar = new DesktopAvatar(*profile, size);
        // A long name is shortened to 150 pixels in the label's font, and the accessible name
        // below takes the shortened text.
        _title->setText(QFontMetricsF(_title->font()).elidedText(profile->name, Qt::ElideRight, 150));
        _detail->clear();
        _detail->hide();
    } else {
        _avatar = new SignedOutAvatar();
        _title->setText(QStringLiteral("Not signed in"));
        _detail->setText(signedOutDetail(AuthService::isSetUp()));
        _detail->show();
    }
    _row->insertWidget(0, _avatar);
    setAccessibleName(_title->text());
}

QString SidebarAccountRow::signedOutDetail(bool signInSetUp)
{
    return signInSetUp ? QStringLiteral("Sign in from Preferences") : AccountFlow::signInNotSetUpText();
}

QString SidebarAccountRow::title() const { return _title->text(); }

QString SidebarAccountRow::detail() const { return _detail->text(); }

void SidebarAccountRow::accessiblePress()
{
    if (_onTap)
        _onTap();
}

void SidebarAccountRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
        _onTap();
}

// ---- Hijri card ----

HijriTodayCard::Texts HijriTodayCard::textsFor(const HijriDateInfo& info, QDate today)
{
    Texts texts;
    // For day 9, month 9, year 1446 the year line begins with "1446 AH" and ends with the weekday
    // of `today`, which the caller supplies; the Hijri data has no say in it.
    texts.day = QString::number(info.day);
    texts.month = hijriMonthName(info.month, info.monthName);
    texts.yearLine = QString::number(info.year) + QStringLiteral(" AH · ")
        + AppFormatters::pattern(QDateTime(today, QTime(0, 0)), QStringLiteral("EEEE"));
    // Month 9 reads entry 8 of the names. A month outside 1 to 12 has no entry, so the Arabic line
    // stays empty and the card leaves it out.
    if (info.month >= 1 && info.month <= 12)
        texts.arabic = toArabicDigits(info.day) + QLatin1Char(' ') + arabicHijriMonthNames().at(info.month - 1)
            + QLatin1Char(' ') + toArabicDigits(info.year);
    return texts;
}

HijriTodayCard::HijriTodayCard(TodayViewModel* viewModel, QWidget* parent)
    : QWidget(parent)
    , _viewModel(viewModel)
{
    setObjectName(QStringLiteral("hijriTodayCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a view model the card stays hidden, as _refresh() then finds no date.
    if (viewModel)
        connect(viewModel, &ChangeNotifier::changed, this, [this] { _refresh(false); });
    // The labels take their colours when they are built, so a new theme forces a rebuild.
    new ThemeBinding(this, [this] { _refresh(true); });
    _refresh(true);
}

void HijriTodayCard::_refresh(bool force)
{
    std::optional<HijriDateInfo> hijri;
    if (_viewModel)
        hijri = _viewModel->hijri;
    // Only a change of the date or the theme rebuilds the card.
    if (_built && !force && hijri == _shown)
        return;
    _built = true;
    _shown = hijri;
    // Immediate deletion works here, as the card holds labels and a glyph but no control that
    // could be the caller.
    delete _content;
    _content = nullptr;
    _texts.reset();
    // No date hides the whole card; _shown is already updated, so the arrival of a date is seen as
    // a change and brings it back.
    if (!hijri) {
        setVisible(false);
        return;
    }
    _texts = textsFor(*hijri, AppClock::today());
    const DesktopPalette palette = DesktopPalette::of(this);

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    auto* glyph = new GlyphIcon(Glyph::named(QStringLiteral("moon-stars")), 14);
    glyph->setColor(palette.highlight);
    head->addWidget(glyph);
    head->addWidget(StyledText::label(QStringLiteral("HIJRI DATE"), DesktopType::eyebrow(10), palette.text3));
    head->addStretch();
    column->addLayout(head);

    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(10);
    auto* day = StyledText::label(_texts->day, DesktopType::numeral(38), palette.text);
    day->setObjectName(QStringLiteral("hijriCardDay"));
    dateRow->addWidget(day);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* month = StyledText::label(_texts->month, DesktopType::sans(13, std::nullopt, 600), palette.text);
    month->setObjectName(QStringLiteral("hijriCardMonth"));
    lines->addStretch();
    lines->addWidget(month);
    lines->addWidget(StyledText::label(_texts->yearLine, DesktopType::sans(11), palette.text2));
    lines->addStretch();
    dateRow->addLayout(lines, 1);
    column->addLayout(dateRow);
    if (!_texts->arabic.isEmpty()) {
        auto* arabic = StyledText::label(_texts->arabic, DesktopType::arabicDate(15), palette.text2);
        arabic->setObjectName(QStringLiteral("hijriCardArabic"));
        // In a right-to-left widget Qt mirrors AlignRight to the left edge; AlignAbsolute prevents
        // that.
        arabic->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        arabic->setLayoutDirection(Qt::RightToLeft);
        column->addWidget(arabic);
    }
    auto* card = new DesktopCard(inner);
    card->setPadding(QMargins(14, 12, 14, 12));
    card->setRadius(14);
    _content = card;
    layout()->addWidget(card);
    setVisible(true);
}

// ---- Update banner ----

UpdateBanner::UpdateBanner(const DesktopUpdate& update, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
{
    const DesktopPalette palette = DesktopPalette::of(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 10, 10);
    row->setSpacing(10);
    auto* glyph = new GlyphIcon(Glyph::named(QStringLiteral("sparkle")), 18);
    glyph->setColor(palette.highlight);
    row->addWidget(glyph);
    // The stretch of 1 lets the text take the spare width and keeps the buttons at the far end.
    row->addWidget(StyledText::label(QStringLiteral("Velunor ") + update.version + QStringLiteral(" is available"),
                       DesktopType::sans(13, std::nullopt, 500), palette.text),
        1);
    // The lambda holds its own copy of the update, as the constructor's reference may not outlive
    // the call.
    auto* download = new DesktopButton(QStringLiteral("Download from Velunor"), [update] {
        WindowsUpdateService::openInstaller(update);
    });
    download->setSize(AppButtonSize::small);
    download->setAccent(true);
    row->addWidget(download);
    auto* close = new QToolButton;
    // Rendered at the current device pixel ratio so that the icon stays sharp on scaled displays.
    close->setIcon(QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(QStringLiteral("x")), GlyphStyle::regular, 14,
        palette.text2, devicePixelRatioF()))));
    close->setToolTip(QStringLiteral("Dismiss update notice"));
    close->setAccessibleName(QStringLiteral("Dismiss update notice"));
    close->setAutoRaise(true);
    // Leaves removal to the callback, which must not delete the banner directly: this click is
    // still being handled by its button.
    connect(close, &QToolButton::clicked, this, [onDismiss] {
        if (onDismiss)
            onDismiss();
    });
    row->addWidget(close);
}

void UpdateBanner::paintEvent(QPaintEvent*)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(palette.highlightSoft);
    p.setPen(QPen(ColorUtils::withAlpha(palette.highlight, 0.45), 1));
    p.drawRoundedRect(box, 12, 12);
}

void WindowsUpdateService::openInstaller(const DesktopUpdate& update)
{
    // An address the check refuses is dropped without a message; an accepted one goes to the
    // platform's launcher, and nothing is downloaded here.
    if (isAllowedRemoteAddress(update.downloadUrl))
        UrlLauncher::instance().launch(update.downloadUrl);
}

// ---- Sidebar ----

int DesktopSidebar::widthFor(double textScale) { return static_cast<int>(std::lround(sidebarWidth * std::max(1.0, textScale))); }

DesktopSidebar::DesktopSidebar(TodayViewModel* viewModel, std::function<void(DesktopSection)> onSelect,
    std::function<void()> onAccount, QWidget* parent)
    : QWidget(parent)
    , _onAccount(std::move(onAccount))
{
    setObjectName(QStringLiteral("desktopSidebar"));
    // Text scales above 1 widen the sidebar in proportion: 1.25 makes it a quarter wider. Scales
    // below 1 count as 1, so it never gets narrower than sidebarWidth.
    setFixedWidth(widthFor(TextStyle::textScale()));
    // Queued: the window sets the new text size on the same change.
    new ThemeBinding(this, [this] {
        QMetaObject::invokeMethod(this, [this] { setFixedWidth(widthFor(TextStyle::textScale())); }, Qt::QueuedConnection);
    });
    const DesktopPalette palette = DesktopPalette::of(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 22, 14, 14);
    column->setSpacing(4);

    auto* wordmark = new QHBoxLayout;
    wordmark->setContentsMargins(6, 0, 0, 18);
    wordmark->setSpacing(10);
    auto* logo = new DesktopLogoMark(54, DesktopLogoMark::tintFor(palette.isDark, palette.text));
    wordmark->addWidget(logo);
    auto* name = StyledText::label(QStringLiteral("Velunor"), DesktopType::serif(36), palette.text);
    name->setObjectName(QStringLiteral("sidebarWordmark"));
    wordmark->addWidget(name, 1);
    column->addLayout(wordmark);
    new ThemeBinding(this, [this, logo, name] {
        const DesktopPalette p = DesktopPalette::of(this);
        logo->setColor(DesktopLogoMark::tintFor(p.isDark, p.text));
        StyledText::apply(name, DesktopType::serif(36), p.text);
    });

    // This helper can capture by reference because it runs only within the constructor. The tap
    // callback outlives it and so copies onSelect and section.
    auto addItem = [&](DesktopSection section, const char* glyph, const char* label) {
        auto* item = new SidebarNavItem(Glyph::named(QString::fromLatin1(glyph)), QString::fromLatin1(label),
            desktopSectionHint(section), [onSelect, section] { onSelect(section); });
        _items << qMakePair(section, item);
        column->addWidget(item);
    };
    addItem(DesktopSection::today, "sun-horizon", "Today");
    addItem(DesktopSection::hijriCalendar, "calendar-dots", "Calendar");
    column->addSpacing(14);
    _hijriCard = new HijriTodayCard(viewModel);
    column->addWidget(_hijriCard);
    // Takes up the free height, which pushes the items after it to the bottom.
    column->addStretch(1);
    addItem(DesktopSection::support, "heart", "Support");
    addItem(DesktopSection::settings, "sliders-horizontal", "Preferences");
    // Paints nothing itself; it reserves a place in the layout, and paintEvent() fills the line at
    // its geometry.
    auto* divider = new QWidget;
    divider->setObjectName(QStringLiteral("sidebarDivider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(false);
    column->addSpacing(8);
    column->addWidget(divider);
    column->addSpacing(8);
    // A slot of its own lets setSection() swap the row without knowing its position in the column.
    _accountSlot = new QVBoxLayout;
    _accountSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_accountSlot);
    // Needs the items and the account slot in place. It also creates the first account row, and it
    // matches the shell, which starts on Today and calls setSection() only on a change.
    setSection(DesktopSection::today);
}

SidebarNavItem* DesktopSidebar::item(DesktopSection section) const
{
    for (const auto& [key, item] : _items)
        if (key == section)
            return item;
    return nullptr;
}

// Also reloads the account: the new row starts its own load, so a profile changed in the meantime
// is picked up.
void DesktopSidebar::setSection(DesktopSection section)
{
    for (const auto& [key, item] : _items)
        item->setSelected(key == section);
    // Deferred: the old row may be the one whose tap got here.
    if (_accountRow) {
        _accountRow->hide();
        _accountRow->deleteLater();
    }
    _accountRow = new SidebarAccountRow(_onAccount, this);
    _accountSlot->addWidget(_accountRow);
}

void DesktopSidebar::paintEvent(QPaintEvent*)
{
    const DesktopPalette palette = DesktopPalette::of(this);
    QPainter p(this);
    p.fillRect(rect(), palette.sidebar);
    // The last pixel column is the edge between sidebar and page.
    p.fillRect(QRectF(width() - 1, 0, 1, height()), palette.line);
    // The divider is a direct child, so its geometry is already in the sidebar's coordinates.
    if (auto* divider = findChild<QWidget*>(QStringLiteral("sidebarDivider")))
        p.fillRect(divider->geometry(), palette.line);
}
