/*
 * Shows the Quran home page and sends the reader on from it. The widget tree is built at the first
 * show and again on a theme change, while the view model starts loading in the constructor and
 * reports through its changed signal. That signal leads to _syncCard, which keeps the continue
 * card in step with the latest stop and can be called before the tree exists. Taps on the card go
 * through openStop, which turns a verse key into a position, and choices in the browser go
 * straight to the reader. Callbacks hold a QPointer to the screen, since they may run after it is
 * gone.
 */
#include "ui/features/quran/views/quran_surah_list_screen.h"

#include "app/phone_routes.h"
#include "app/service_locator.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/quran_repository.h"
#include "data/services/app_log.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/theme_binding.h"
#include "ui/features/quran/view_models/quran_home_view_model.h"
#include "ui/features/quran/views/quran_navigation.h"
#include "ui/features/quran/views/widgets/quran_browser.h"
#include "ui/features/quran/views/widgets/quran_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char16_t insightsGlyph = 0xF092;
constexpr char16_t homeOpenBookGlyph = 0xE0E0;
constexpr char16_t forwardGlyph = 0xE5C8;

QLabel* homeLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps characters such as < and & in a title from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// A small text button with a Material icon of 17 and a 12-point label.
QToolButton* linkButton(char16_t glyph, const QString& label, const QColor& color, std::function<void()> action, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(label);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The pixmap has 34 by 34 device pixels at ratio 2, so the font size and the rectangle below
    // are in logical units of 17.
    QPixmap icon(17 * 2, 17 * 2);
    icon.setDevicePixelRatio(2);
    icon.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has ended before the pixmap is given to
        // the icon.
        QPainter painter(&icon);
        QFont font(AppFonts::materialIconsRound);
        font.setPixelSize(17);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRect(0, 0, 17, 17), Qt::AlignCenter, QString(QChar(glyph)));
    }
    button->setIcon(QIcon(icon));
    button->setIconSize({ 17, 17 });
    button->setText(label);
    button->setFont(quranStyle(color, 12).font());
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, color);
    button->setPalette(palette);
    // The button is also the context object, so the connection ends with it.
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(action));
    return button;
}

// "Continue reading" at the latest stopping point; a tap anywhere opens it.
class ContinueReadingCard final : public QWidget {
public:
    // Copies its colours from the palette once. A theme change does not recolour the card; the
    // screen's _build makes a new one.
    ContinueReadingCard(const QString& title, const QString& stopped, std::function<void()> tap, QWidget* parent)
        : QWidget(parent)
        , _tap(std::move(tap))
    {
        setObjectName(QStringLiteral("quran-continue-reading"));
        setAccessibleName(QStringLiteral("Continue reading"));
        setAccessibleDescription(title);
        setCursor(Qt::PointingHandCursor);
        const QuranPalette palette = QuranPalette::of(parent);
        _tint = palette.tint();
        _circle = palette.colors.backgroundCard;
        _arrow = palette.accentInk();
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(18, 18, 18, 18);
        row->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(homeLabel(QStringLiteral("Continue reading"), quranStyle(palette.colors.textPrimary, 14, std::nullopt, 600), this));
        texts->addSpacing(6);
        texts->addWidget(new QuranStopIndicator(title, this));
        texts->addSpacing(4);
        auto* when = homeLabel(stopped, quranStyle(palette.colors.textSecondary, 10), this);
        when->setObjectName(QStringLiteral("quran-continue-when"));
        texts->addWidget(when);
        row->addLayout(texts, 1);
        // Keeps the texts clear of the arrow circle, which is painted by hand and unknown to the
        // layout. The 42 here and the 18 of the right margin must match the figures in paintEvent.
        row->addSpacing(42);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 20, 20);
        painter.fillPath(card, _tint);
        if (_pressed) {
            QColor wash = _arrow;
            wash.setAlphaF(0.08);
            painter.fillPath(card, wash);
        }
        const QRectF circle(width() - 18 - 42, (height() - 42) / 2.0, 42, 42);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_circle);
        painter.drawEllipse(circle);
        QFont font(AppFonts::materialIconsRound);
        font.setPixelSize(20);
        painter.setFont(font);
        painter.setPen(_arrow);
        painter.drawText(circle, Qt::AlignCenter, QString(QChar(forwardGlyph)));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // A press with another button leaves _pressed false, so its release is no tap.
        _pressed = event->button() == Qt::LeftButton;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Dragging off the card before letting go cancels the tap.
        const bool tapped = _pressed && rect().contains(event->position().toPoint());
        _pressed = false;
        update();
        // The action runs last, when the pressed state is already cleared.
        if (tapped && _tap)
            _tap();
    }

private:
    std::function<void()> _tap;
    QColor _tint;
    QColor _circle;
    QColor _arrow;
    bool _pressed = false;
};

} // namespace

QuranSurahListScreen::QuranSurahListScreen(QWidget* parent)
    : QWidget(parent)
    , _model(new QuranHomeViewModel(sl.get<QuranRepository>(), sl.get<QuranReadingRepository>(), this))
{
    setObjectName(QStringLiteral("QuranSurahListScreen"));
    // The model may report before the first show; _syncCard then finds no slot and returns, and
    // _build calls it again.
    connect(_model, &ChangeNotifier::changed, this, &QuranSurahListScreen::_syncCard);
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    // A theme change before the first show builds nothing, because showEvent will build under the
    // theme then in force.
    new ThemeBinding(this, [this] {
        if (_built)
            _build();
    });
    detached(_model->load(), QStringLiteral("Quran home load"));
}

QuranSurahListScreen::~QuranSurahListScreen() { _model->dispose(); }

void QuranSurahListScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!_built)
        _build();
}

void QuranSurahListScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QuranPalette::of(this).colors.background);
}

void QuranSurahListScreen::_build()
{
    // Built under the theme of the page it sits in; rebuilt when the theme changes.
    _built = true;
    // The old tree is retired first. The card belonged to it, so its pointer is dropped, and the
    // cleared key makes _syncCard create a new card even for an unchanged stop.
    retireLayoutItems(_outer);
    _card = nullptr;
    _cardKey.clear();
    const QuranPalette palette = QuranPalette::of(this);
    auto* body = new QWidget(this);
    _outer->addWidget(new QuranWidth(body, this), 1);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The lambdas below test this pointer before they use the screen.
    const QPointer<QuranSurahListScreen> self(this);
    auto* bookmarks = new QuranIconButton(QStringLiteral("bookmark"), QStringLiteral("Bookmarks"),
        [self] {
            if (self)
                PhoneRoutes::push(self, QStringLiteral("bookmarks"));
        },
        { .size = 48 }, body);
    column->addWidget(new QuranHeader(QStringLiteral("Al-Qur’an"),
        [self] {
            if (Navigator* navigator = self ? Navigator::of(self) : nullptr)
                navigator->pop();
        },
        { .subtitle = QStringLiteral("Read at your own pace."), .trailing = bookmarks, .large = true }, body));

    auto* links = new QHBoxLayout;
    links->setContentsMargins(20, 0, 20, 0);
    links->setSpacing(8);
    links->addWidget(linkButton(insightsGlyph, QStringLiteral("My progress"), palette.colors.textSecondary,
        [self] {
            if (self)
                PhoneRoutes::push(self, QStringLiteral("quran_progress"));
        },
        body));
    links->addWidget(linkButton(homeOpenBookGlyph, QStringLiteral("Study"), palette.colors.textSecondary,
        [self] {
            if (self)
                PhoneRoutes::push(self, QStringLiteral("quran_study"));
        },
        body));
    links->addStretch(1);
    column->addLayout(links);

    _cardSlot = new QWidget(body);
    auto* slotLayout = new QVBoxLayout(_cardSlot);
    slotLayout->setContentsMargins(24, 8, 24, 4);
    // Hidden to match the cleared key: with no stop _syncCard sees no difference and returns
    // without touching the slot.
    _cardSlot->hide();
    column->addWidget(_cardSlot);

    _browser = new QuranBrowser(_model, [self](const QuranReadingPosition& position, bool mushaf) {
        if (self)
            detached(openQuranReader(self, position, QuranReadingMode::free, mushaf), QStringLiteral("Quran home open"));
    }, body);
    column->addWidget(_browser, 1);
    _syncCard();
}

void QuranSurahListScreen::_syncCard()
{
    if (!_cardSlot)
        return;
    // While the model loads it counts as having no stop, so no card is shown from half-loaded
    // data.
    const std::optional<QuranLatestStop> stop = _model->isLoading() ? std::nullopt : _model->latestStop();
    // The label is part of the key, so the card is also replaced when the same stop gets a new
    // label. An empty key stands for no stop.
    const QString key = stop ? stop->dayKey + QLatin1Char('|') + stop->verseKey + QLatin1Char('|')
            + QuranHomeViewModel::continueStopLabel(stop->dayKey)
                             : QString();
    if (key == _cardKey)
        return;
    _cardKey = key;
    if (_card) {
        // deleteLater waits for the event loop, so the old card is hidden at once and does not
        // show beside the new one.
        _card->hide();
        _card->deleteLater();
        _card = nullptr;
    }
    _cardSlot->setVisible(stop.has_value());
    if (!stop)
        return;
    const QPointer<QuranSurahListScreen> self(this);
    // Copied because the tap comes long after the local stop is gone.
    const QString verseKey = stop->verseKey;
    _card = new ContinueReadingCard(_model->continueTitle(verseKey), QuranHomeViewModel::continueStopLabel(stop->dayKey),
        [self, verseKey] {
            if (self)
                detached(self->openStop(verseKey), QStringLiteral("Quran continue reading"));
        },
        _cardSlot);
    _cardSlot->layout()->addWidget(_card);
}

// Resolves the key to a reader position before navigating. A malformed key, a failed lookup and a
// lookup without a result all end in the same message to the user.
QCoro::Task<> QuranSurahListScreen::openStop(QString verseKey)
{
    const QPointer<QuranSurahListScreen> self(this);
    std::optional<QuranReadingPosition> position;
    try {
        const QStringList parts = verseKey.split(QLatin1Char(':'));
        bool surahOk = false;
        bool ayahOk = false;
        const int surah = parts.value(0).toInt(&surahOk);
        const int ayah = parts.value(1).toInt(&ayahOk);
        // "2:255" gives surah 2 and ayah 255. "2" or "2:x" throws here and is handled like a
        // failed lookup; value() returns an empty string for a part that is not there.
        if (parts.size() != 2 || !surahOk || !ayahOk)
            throw std::invalid_argument("not a verse key");
        auto resolving = _model->resolve(surah, ayah);
        position = co_await resolving;
    } catch (...) {
        consolePrint(QStringLiteral("Could not open the stopping point: ") + GuardedZone::describe(std::current_exception()));
    }
    // The screen may have been closed during the lookup, so this comes before any use of its
    // members.
    if (!self)
        co_return;
    if (!position) {
        SnackBar::show(this, stopOpenError);
        co_return;
    }
    co_await openQuranReader(this, *position, QuranReadingMode::free, false);
}
