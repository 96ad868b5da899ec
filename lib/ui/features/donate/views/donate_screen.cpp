/*
 * Shows the donation page: testimonials, donation options, a donate button and a quote that
 * changes over time. The page is laid out by build() from the fields, so the fetches, the
 * selection and the checkout change a field and then call rebuild(). Two independent coroutines
 * load options and testimonials, and they check after a wait that the screen still exists. Timers
 * drive the quote and the testimonial strip; they run while the page is visible in a window that
 * is not minimised. The quote card is updated in place between rebuilds, and its index and opacity
 * are kept in the screen so that a new card can continue from them.
 */
#include "ui/features/donate/views/donate_screen.h"

#include "data/services/app_log.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "platform/backend/backend_client.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/wrap_layout.h"
#include "ui/features/desktop/views/desktop_sidebar.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The labels this page creates itself go through here, so the plain-text rule below covers fixed
// wording and backend text alike.
QLabel* donateText(const QString& value, const TextStyle& style, const QColor& color, bool centred = false, const QString& name = {})
{
    auto* label = StyledText::label(value, style, color, name, true);
    // Names and messages come from the backend: never read as markup.
    label->setTextFormat(Qt::PlainText);
    if (centred)
        label->setAlignment(Qt::AlignHCenter);
    return label;
}

// Returns a row without a parent; the layout it is added to takes it over, just as the row takes
// over text. The icon is aligned to the top so that it stays beside the first line when the text
// wraps.
QWidget* iconRow(const AppThemeColors& colors, const QString& glyph, QWidget* text, double size = 20)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* icon = new GlyphIcon(Glyph::named(glyph), size);
    icon->setColor(colors.primary);
    line->addWidget(icon, 0, Qt::AlignTop);
    line->addWidget(text, 1);
    return row;
}

// The avatar with a review's initials; empty initials leave the circle blank.
class InitialsAvatar final : public QWidget {
public:
    InitialsAvatar(const AppThemeColors& colors, const QString& initials)
        : _colors(colors)
        , _initials(initials)
    {
        setObjectName(QStringLiteral("reviewAvatar"));
        // The initials are painted by hand and sit in no child label, so the property makes them
        // readable from outside.
        setProperty("initials", initials);
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ColorUtils::withAlpha(_colors.primary, 0.16));
        p.drawEllipse(QRectF(rect()));
        // Text is drawn with the pen, which was switched off for the disc. Without this line the
        // initials would not appear.
        p.setPen(_colors.primary);
        p.setFont(AppTypography::_base(700, 13).font());
        p.drawText(rect(), Qt::AlignCenter, _initials);
    }

private:
    AppThemeColors _colors;
    QString _initials;
};

// A donation option that can be tapped. Whether it is selected is fixed at construction: a tap
// leads to selectOption, which rebuilds the page with new cards, so nothing here has to follow a
// changing selection.
class TierCard final : public TapArea {
public:
    TierCard(const AppThemeColors& colors, const DonationOption& option, bool selected, std::function<void()> onTap)
        : TapArea(std::move(onTap))
        , _colors(colors)
        , _selected(selected)
    {
        // The name is built from the option's id, for example "tier_monthly" or "tier_one_time".
        setObjectName(QStringLiteral("tier_") + option.id);
        setAccessibleName(option.label);
        setProperty("selected", selected);
        setFixedWidth(150);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(4);
        auto* label = donateText(option.label, AppTypography::_base(700, 16), selected ? colors.primary : colors.textPrimary, true);
        column->addWidget(label);
        column->addWidget(donateText(option.description, AppTypography::_base(400, 11.5), colors.textSecondary, true));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The box is inset by one pixel to give its border some room; a selected card takes a
        // border of 2 instead of 1.
        Painting::roundedBox(p, QRectF(rect()).adjusted(1, 1, -1, -1), 14,
            _selected ? ColorUtils::withAlpha(_colors.primary, 0.12) : _colors.backgroundCard,
            _selected ? _colors.primary : ColorUtils::withAlpha(_colors.textTertiary, 0.25), _selected ? 2 : 1);
    }

private:
    AppThemeColors _colors;
    bool _selected;
};

// The quote card changes its text in place, so that the rest of the page keeps its state.
class QuoteCard final : public PhoneCard {
public:
    // Builds the labels empty. setQuote has to be called before the card shows a quote, which
    // build() does right after creating it.
    explicit QuoteCard(const AppThemeColors& colors)
        : PhoneCard(ColorUtils::withAlpha(colors.primary, 0.08), ColorUtils::withAlpha(colors.primary, 0.2), 18)
        , _colors(colors)
    {
        setObjectName(QStringLiteral("quoteCard"));
        auto* frame = new QVBoxLayout(this);
        frame->setContentsMargins(0, 0, 0, 0);
        // Everything on the card fades; the card itself stays.
        _content = new QWidget;
        _content->setObjectName(QStringLiteral("quoteContent"));
        frame->addWidget(_content);
        auto* column = new QVBoxLayout(_content);
        column->setContentsMargins(18, 16, 18, 16);
        column->setSpacing(10);
        auto* book = new GlyphIcon(Glyph::named(QStringLiteral("book-open")), 22);
        book->setColor(colors.primary);
        column->addWidget(book, 0, Qt::AlignHCenter);
        _arabic = donateText({}, TextStyle::of(AppFonts::tanzilHafs, 20), colors.textPrimary, true);
        _arabic->setLayoutDirection(Qt::RightToLeft);
        _translation = donateText({}, AppTypography::_base(400, 14, 1.4), colors.textSecondary, true);
        // Changing a copy of the label's own font keeps the family and size that the text style
        // gave it.
        QFont italic = _translation->font();
        italic.setItalic(true);
        _translation->setFont(italic);
        _reference = donateText({}, AppTypography::_base(600, 12), colors.primary, true, QStringLiteral("quoteReference"));
        column->addWidget(_arabic);
        column->addWidget(_translation);
        column->addWidget(_reference);
        _dots = new QWidget;
        _dots->setFixedHeight(10);
        // The dots are a plain widget without a paintEvent of their own; the card draws them from
        // its event filter.
        _dots->installEventFilter(this);
        column->addWidget(_dots);
    }

    // The index must lie within quotes(), since at() does no wrapping. It selects the text and
    // also the wide dot.
    void setQuote(int index)
    {
        _index = index;
        const DonateScreen::Quote& quote = DonateScreen::quotes().at(index);
        _arabic->setText(quote.arabic);
        _translation->setText(QStringLiteral("\"") + quote.translation + QStringLiteral("\""));
        _reference->setText(QStringLiteral("- ") + quote.reference);
        // The labels repaint themselves when their text changes, but the dots are painted by hand
        // and have to be told.
        _dots->update();
    }

    // At full opacity the content carries no effect (Qt draws no child's effect inside a parent's).
    void setContentOpacity(double opacity)
    {
        // The effect is looked up on the widget each time and not stored, because removing it
        // below also deletes it and a kept pointer would dangle.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(_content->graphicsEffect());
        if (opacity >= 1) {
            if (effect)
                _content->setGraphicsEffect(nullptr);
            return;
        }
        if (!effect) {
            effect = new QGraphicsOpacityEffect(_content);
            _content->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    }

    double contentOpacity() const
    {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(_content->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Draws the dots when their paint event arrives. Returning true afterwards stops the event
        // there, while other events pass through untouched.
        if (watched != _dots || event->type() != QEvent::Paint)
            return false;
        QPainter p(_dots);
        p.setRenderHint(QPainter::Antialiasing);
        const int count = static_cast<int>(DonateScreen::quotes().size());
        // Centres the row. One dot is 18 wide, the others 6, with gaps of 6, which makes 18 + 12 *
        // (count - 1). Seven quotes need 90, so in a width of 300 the first dot starts at 105.
        double x = (_dots->width() - (count - 1) * 12 - 18) / 2.0;
        for (int i = 0; i < count; ++i) {
            const double w = i == _index ? 18 : 6;
            Painting::roundedBox(p, QRectF(x, 2, w, 6), 3, i == _index ? _colors.primary : ColorUtils::withAlpha(_colors.textTertiary, 0.4));
            x += w + 6;
        }
        return true;
    }

private:
    AppThemeColors _colors;
    QWidget* _content;
    QLabel* _arabic;
    QLabel* _translation;
    QLabel* _reference;
    QWidget* _dots;
    int _index = 0;
};

} // namespace

// The default wiring for the running app; the other constructor accepts different services. The
// lambda captures nothing, so its coroutine does not depend on the lambda object staying alive
// while it waits.
DonateScreen::Services DonateScreen::Services::app()
{
    Services s;
    s.provider = std::make_shared<WebDonationProvider>();
    s.reviews = []() -> QCoro::Task<QList<DonationReview>> { co_return co_await fetchDonationReviews(BackendClient::instance()); };
    return s;
}

DonateScreen::DonateScreen(QWidget* parent)
    : DonateScreen(Services::app(), parent)
{
}

DonateScreen::DonateScreen(Services services, QWidget* parent)
    : PhonePage(QStringLiteral("DonateScreen"), QStringLiteral("Support Velunor"), QStringLiteral("Keep Velunor free, forever"),
          QStringLiteral("صدقة"), parent)
    , _services(std::move(services))
{
    // The two tasks run up to their first real wait inside this constructor, including their first
    // rebuild(), so start() comes before them. They are detached: nobody waits for them, and each
    // one has to cope with the screen being destroyed meanwhile.
    start();
    detached(fetchProducts(), QStringLiteral("donate: products"));
    detached(fetchReviews(), QStringLiteral("donate: reviews"));
}

// The pending clock callbacks capture this, so they are cancelled before the screen goes.
DonateScreen::~DonateScreen() { _stopTimers(); }

// The table is created on the first call and then shared. Its order is the order in which quotes
// appear, and it must not become empty, because _showNextQuote takes a remainder by its size.
const QList<DonateScreen::Quote>& DonateScreen::quotes()
{
    static const QList<Quote> table{
        {QStringLiteral("مَّن ذَا ٱلَّذِى يُقْرِضُ ٱللَّهَ قَرْضًا حَسَنًا فَيُضَـٰعِفَهُۥ لَهُۥٓ أَضْعَافًا كَثِيرَةً"),
            QStringLiteral("Who is it that would loan Allah a goodly loan so He may multiply it for him many times over?"),
            QStringLiteral("Surah Al-Baqarah 2:245")},
        {QStringLiteral("إِذَا مَاتَ الْإِنْسَانُ انْقَطَعَ عَنْهُ عَمَلُهُ إِلَّا مِنْ ثَلَاثَةٍ: صَدَقَةٍ جَارِيَةٍ، أَوْ عِلْمٍ يُنْتَفَعُ بِهِ، أَوْ وَلَدٍ صَالِحٍ يَدْعُو لَهُ"),
            QStringLiteral("When a person dies, their deeds come to an end except for three: Sadaqah Jariyah, beneficial knowledge, or a "
                           "righteous child who prays for them."),
            QStringLiteral("Sahih Muslim 1631")},
        {QStringLiteral("مَثَلُ ٱلَّذِينَ يُنفِقُونَ أَمْوَٰلَهُمْ فِى سَبِيلِ ٱللَّهِ كَمَثَلِ حَبَّةٍ أَنۢبَتَتْ سَبْعَ سَنَابِلَ فِى كُلِّ سُنۢبُلَةٍ مِّائَةُ حَبَّةٍ"),
            QStringLiteral("The example of those who spend their wealth in the way of Allah is like a grain that sprouts seven ears, in "
                           "every ear a hundred grains."),
            QStringLiteral("Surah Al-Baqarah 2:261")},
        {QStringLiteral("مَا نَقَصَتْ صَدَقَةٌ مِنْ مَالٍ"), QStringLiteral("Charity does not decrease wealth."), QStringLiteral("Sahih Muslim 2588")},
        {QStringLiteral("لَن تَنَالُوا۟ ٱلْبِرَّ حَتَّىٰ تُنفِقُوا۟ مِمَّا تُحِبُّونَ"),
            QStringLiteral("Never will you attain righteousness until you spend from that which you love."), QStringLiteral("Surah Aal-Imran 3:92")},
        {QStringLiteral("اتَّقُوا النَّارَ وَلَوْ بِشِقِّ تَمْرَةٍ"),
            QStringLiteral("Protect yourself from the Hellfire even with half a date (in charity)."), QStringLiteral("Sahih al-Bukhari 1417")},
        {QStringLiteral("الصَّدَقَةُ تُطْفِئُ الْخَطِيئَةَ كَمَا يُطْفِئُ الْمَاءُ النَّارَ"),
            QStringLiteral("Charity extinguishes sins just as water extinguishes fire."), QStringLiteral("Sunan al-Tirmidhi 2616")},
    };
    return table;
}

QString DonateScreen::donateLabel() const
{
    return _selectedOption ? QStringLiteral("Donate ") + _selectedOption->label : QStringLiteral("Donate Now");
}

QString DonateScreen::footerNote() const
{
    // The selection is matched by id, label and description together, unlike the tier cards, which
    // compare the id alone. With nothing selected, the one-time wording is used.
    if (_selectedOption && _monthlyOptions.contains(*_selectedOption))
        return QStringLiteral("Recurring monthly Sadaqah - cancel anytime on the Velunor website");
    return QStringLiteral("One-time donation - No recurring charges");
}

QString DonateScreen::notSetUpText() { return NotSetUp::sentence(QStringLiteral("Donations"), true); }

// Says why the button cannot be used, or returns an empty string when there is nothing to explain.
// The order matters: a selected option counts before the loading state, so a choice already made
// stays usable while options are fetched again. A running checkout also returns an empty string,
// because build() disables the button for it separately.
QString DonateScreen::donateBlockedReason() const
{
    if (!_services.provider->isSetUp())
        return notSetUpText();
    if (_isPurchasing || _selectedOption)
        return QString();
    if (_isLoadingProducts)
        return QStringLiteral("Donation options are loading.");
    if (_monthlyOptions.isEmpty() && _oneTimeOptions.isEmpty())
        return QStringLiteral("There is no donation option to choose.");
    return QStringLiteral("Choose a donation option first.");
}

QCoro::Task<> DonateScreen::fetchProducts()
{
    // The screen can be destroyed during a co_await. The guarded pointer lives in the coroutine's
    // frame, so it can still be tested when this no longer may be used.
    QPointer<DonateScreen> self(this);
    // Nothing to ask a provider this install was never given.
    if (!_services.provider->isSetUp()) {
        _isLoadingProducts = false;
        rebuild();
        co_return;
    }
    // Also reached from "Try again", where it replaces the unavailable banner with the loading
    // line.
    _isLoadingProducts = true;
    rebuild();
    try {
        const DonationOfferings offered = co_await _services.provider->offerings();
        if (!self)
            co_return;
        _monthlyOptions = offered.monthly;
        _oneTimeOptions = offered.oneTime;
    } catch (...) {
        // A failure leaves both lists as they were. After a first load they are still empty, and
        // the page then shows the unavailable banner.
        consolePrint(QStringLiteral("Error fetching donation products: ") + GuardedZone::describe(std::current_exception()));
    }
    // Needed in addition to the check inside the try block, because a failed wait lands here
    // without having passed that one.
    if (!self)
        co_return;
    _isLoadingProducts = false;
    rebuild();
}

QCoro::Task<> DonateScreen::fetchReviews()
{
    QPointer<DonateScreen> self(this);
    // While this is set, the section shows its title and a loading line; once it is cleared, an
    // empty list removes the section altogether.
    _isLoadingReviews = true;
    rebuild();
    try {
        const QList<DonationReview> rows = co_await _services.reviews();
        if (!self)
            co_return;
        _reviews = rows;
    } catch (...) {
        // The section simply goes: no message, no retry.
    }
    if (!self)
        co_return;
    _isLoadingReviews = false;
    rebuild();
    // The strip's timer is not armed while there are no testimonials, so it gets its chance now. A
    // quote timer that is already pending is left alone.
    _startTimers();
}

void DonateScreen::selectOption(const DonationOption& option)
{
    // Copied before rebuild(), because the reference points into the callback of a tier card and
    // build() creates new cards.
    _selectedOption = option;
    rebuild();
}

QCoro::Task<> DonateScreen::donate()
{
    // The second condition turns away another click while a checkout is still waiting.
    if (!_selectedOption || _isPurchasing)
        co_return;
    QPointer<DonateScreen> self(this);
    _isPurchasing = true;
    rebuild();
    bool opened = false;
    try {
        // checkout takes the option by value, so a different selection made during the wait does
        // not affect it.
        opened = co_await _services.provider->checkout(*_selectedOption);
    } catch (...) {
        consolePrint(QStringLiteral("Donation checkout failed: ") + GuardedZone::describe(std::current_exception()));
    }
    if (!self)
        co_return;
    // Cleared after success and failure alike, otherwise the button would stay disabled. A refused
    // page and an exception both leave opened false and end in the same message.
    _isPurchasing = false;
    rebuild();
    if (!opened)
        SnackBar::show(this, QStringLiteral("Could not open link"));
}

// isVisible() stays true for a minimised window, so that state has to be asked for separately.
bool DonateScreen::_shouldRun() const { return isVisible() && !window()->isMinimized(); }

void DonateScreen::showEvent(QShowEvent* event)
{
    PhonePage::showEvent(event);
    // The page fades in on its first showing; later ones skip this.
    if (!_opened) {
        _opened = true;
        _pageFade = Motion::fadeIn(scrollArea(), pageFadeMs);
        if (_pageFade)
            connect(_pageFade, &QAbstractAnimation::finished, this, [this] { _pageFade = nullptr; });
    }
    // Changes of window state are delivered to the top-level window, so the screen filters that
    // window's events. The window can differ from one showing to the next if the page was moved to
    // another parent, and the filter then has to move along.
    if (_watchedWindow != window()) {
        if (_watchedWindow)
            _watchedWindow->removeEventFilter(this);
        _watchedWindow = window();
        _watchedWindow->installEventFilter(this);
    }
    _startTimers();
}

void DonateScreen::hideEvent(QHideEvent* event)
{
    PhonePage::hideEvent(event);
    _stopTimers();
}

bool DonateScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Minimising and restoring start or stop the timers. The event is still passed on below, so
    // the window handles it as usual.
    if (watched == _watchedWindow && event->type() == QEvent::WindowStateChange) {
        if (_shouldRun())
            _startTimers();
        else
            _stopTimers();
    }
    return PhonePage::eventFilter(watched, event);
}

// Can be called at any moment: it does nothing for a hidden page, resumes paused fades and arms a
// timer only if its id is 0. An id of 0 means that no callback is pending.
void DonateScreen::_startTimers()
{
    if (!_shouldRun())
        return;
    for (QVariantAnimation* fade : {_pageFade.data(), _quoteFade.data()})
        if (fade && fade->state() == QAbstractAnimation::Paused)
            fade->resume();
    if (!_quoteTimer)
        _quoteTimer = AppClock::singleShot(quoteIntervalMs, this, [this] {
            _quoteTimer = 0;
            _cycleQuote();
        });
    // The strip crawls only when there is something to show.
    if (!_reviewTimer && !_reviews.isEmpty())
        _reviewTimer = AppClock::singleShot(reviewScrollMs, this, [this] {
            // The id is cleared first because _autoScrollReviews arms the next step through
            // _startTimers, which skips a timer whose id is still set. Without this the strip
            // would stop after one step.
            _reviewTimer = 0;
            _autoScrollReviews();
        });
}

void DonateScreen::_stopTimers()
{
    // A fade in flight waits too: its frames would wake the app as often as a timer.
    for (QVariantAnimation* fade : {_pageFade.data(), _quoteFade.data()})
        if (fade && fade->state() == QAbstractAnimation::Running)
            fade->pause();
    if (_quoteTimer)
        AppClock::cancel(_quoteTimer);
    if (_reviewTimer)
        AppClock::cancel(_reviewTimer);
    // With the ids back at 0, the next _startTimers begins with a full interval for both timers.
    _quoteTimer = 0;
    _reviewTimer = 0;
}

// Arms the next round first and then fades to the next quote, so the rhythm does not depend on how
// this round ends.
void DonateScreen::_cycleQuote()
{
    // Every 8 s, however long the fade takes.
    _quoteTimer = AppClock::singleShot(quoteIntervalMs, this, [this] {
        _quoteTimer = 0;
        _cycleQuote();
    });
    // A second animation would write to the same opacity, so this round is skipped while a fade is
    // still in flight.
    if (_quoteFade)
        return;
    // With motion switched off the text changes at once and no animation is created.
    if (!Motion::enabled()) {
        _showNextQuote();
        return;
    }
    // Out over 600 ms, the next quote in, then back over 600 ms.
    _quoteFade = new QVariantAnimation(this);
    _quoteFade->setDuration(static_cast<int>(quoteFadeMs));
    _quoteFade->setStartValue(0.0);
    _quoteFade->setEndValue(1.0);
    // The animation runs evenly from 0 to 1 and the easing is applied here. A value of 0.25 eases
    // to 0.0625 and gives an opacity of about 0.94; a value of 1 gives 0. Running backwards
    // therefore brings the content back in.
    connect(_quoteFade, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { _setQuoteOpacity(1 - QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(value.toDouble())); });
    connect(_quoteFade, &QAbstractAnimation::finished, this, [this] {
        // The same animation finishes twice. After the forward run the content is fully
        // transparent, which is the moment to swap the text; then it is started again in reverse.
        // After the second run it is disposed of.
        if (_quoteFade->direction() == QAbstractAnimation::Forward) {
            _showNextQuote();
            _quoteFade->setDirection(QAbstractAnimation::Backward);
            _quoteFade->start();
            return;
        }
        // This code runs inside a signal of the animation, so the deletion is deferred. Clearing
        // the pointer lets the next round start a new fade.
        _quoteFade->deleteLater();
        _quoteFade = nullptr;
        _setQuoteOpacity(1);
    });
    _quoteFade->start();
}

void DonateScreen::_showNextQuote()
{
    // Wraps from the last quote to the first: with seven quotes, index 6 is followed by 0. The
    // index moves on even without a card, and build() reads it when it creates one.
    _currentQuoteIndex = (_currentQuoteIndex + 1) % static_cast<int>(quotes().size());
    if (auto* card = dynamic_cast<QuoteCard*>(_quoteCard.data()))
        card->setQuote(_currentQuoteIndex);
}

void DonateScreen::_setQuoteOpacity(double opacity)
{
    // Kept in the screen as well as on the card, so that a rebuild in the middle of a fade can
    // give the new card the same opacity.
    _quoteOpacity = opacity;
    if (auto* card = dynamic_cast<QuoteCard*>(_quoteCard.data()))
        card->setContentOpacity(opacity);
}

// Reads the value the card really has, not the stored field; without a card the answer is 1.
double DonateScreen::quoteOpacity() const
{
    auto* card = dynamic_cast<QuoteCard*>(_quoteCard.data());
    return card ? card->contentOpacity() : 1.0;
}

void DonateScreen::_autoScrollReviews()
{
    // The strip is null while testimonials load or when there are none.
    if (_reviewStrip && !_reviews.isEmpty()) {
        QScrollBar* bar = _reviewStrip->horizontalScrollBar();
        // At the right end the strip jumps back to the start. If the cards fit without scrolling,
        // the maximum is 0 and nothing moves. The scroll bar limits the value itself, so the last
        // step may be shorter than the others.
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        else
            bar->setValue(bar->value() + reviewScrollStep);
    }
    _startTimers();
}

// Fills body from the current fields and replaces the pointers to the strip and the quote card.
// The widgets it creates are not updated by later state changes, except for the quote card and the
// strip's scroll position.
void DonateScreen::build(QVBoxLayout* body, const AppThemeColors& colors)
{
    const bool dark = ThemeProvider::of(this)->isDarkMode();
    // The old strip belongs to the previous layout. Resetting the pointer here matters because the
    // code below sets it again only when there are testimonials to show.
    _reviewStrip = nullptr;

    // Hero.
    auto* logo = new DesktopLogoMark(72, colors.primary);
    body->addWidget(logo, 0, Qt::AlignHCenter);
    body->addWidget(donateText(QStringLiteral("Help us keep Velunor free forever - no ads, no compromises"),
        AppTypography::_base(600, 16), colors.textPrimary, true));

    // Testimonials.
    if (_isLoadingReviews || !_reviews.isEmpty()) {
        auto* title = iconRow(colors, QStringLiteral("star"),
            donateText(QStringLiteral("From the Community"), AppTypography::_base(700, 16), colors.textPrimary, false, QStringLiteral("reviewsTitle")));
        body->addWidget(title);
        if (_isLoadingReviews) {
            body->addWidget(donateText(QStringLiteral("Loading…"), AppTypography::_base(400, 12), colors.textTertiary, true,
                QStringLiteral("reviewsLoading")));
        } else {
            auto* strip = new QWidget;
            auto* stripRow = new QHBoxLayout(strip);
            stripRow->setContentsMargins(0, 0, 0, 0);
            stripRow->setSpacing(12);
            // Cards take 65 percent of the page width, which is counted up to 680, and are at
            // least 200 wide. A page of 400 gives 260, one of 1000 gives 442, and one of 300 would
            // give 195 and is raised to 200.
            const int cardWidth = std::max(200, static_cast<int>(std::min(width(), 680) * 0.65));
            for (const DonationReview& review : std::as_const(_reviews)) {
                auto* card = new PhoneCard(colors.backgroundCard, ColorUtils::withAlpha(colors.textTertiary, 0.15), 16);
                card->setObjectName(QStringLiteral("reviewCard"));
                card->setFixedWidth(cardWidth);
                auto* column = new QVBoxLayout(card);
                column->setContentsMargins(14, 12, 14, 12);
                auto* head = new QHBoxLayout;
                const QString name = review.shownName();
                head->addWidget(new InitialsAvatar(colors, DonationReview::initials(name)));
                auto* who = new QVBoxLayout;
                who->setSpacing(0);
                auto* nameLabel = donateText(name, AppTypography::_base(700, 14), colors.textPrimary, false, QStringLiteral("reviewName"));
                nameLabel->setWordWrap(false);
                who->addWidget(nameLabel);
                who->addWidget(donateText(QStringLiteral("★★★★★"), AppTypography::_base(400, 11), QColor(0xFFD4AF37)));
                head->addLayout(who, 1);
                column->addLayout(head);
                auto* message = donateText(review.message.value_or(QString()), AppTypography::_base(400, 13, 1.35), colors.textSecondary);
                // Limits the message to about three lines, so that a long one does not outgrow the
                // strip's fixed height. A line spacing of 18 gives 58 pixels.
                message->setMaximumHeight(static_cast<int>(message->fontMetrics().lineSpacing() * 3 + 4));
                column->addWidget(message);
                column->addStretch();
                stripRow->addWidget(card);
            }
            // Takes up the spare width, so that a few cards gather at the left and do not spread
            // out.
            stripRow->addStretch();
            _reviewStrip = new QScrollArea;
            _reviewStrip->setObjectName(QStringLiteral("reviewStrip"));
            _reviewStrip->setFrameShape(QFrame::NoFrame);
            _reviewStrip->setWidget(strip);
            _reviewStrip->setWidgetResizable(true);
            _reviewStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Hiding the bar does not disable it: _autoScrollReviews still moves the strip through
            // it.
            _reviewStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            _reviewStrip->setFixedHeight(140);
            _reviewStrip->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
            body->addWidget(_reviewStrip);
        }
    }

    // The helper borrows build()'s variables by reference and is used only inside build(). The tap
    // callbacks outlive that call, so they capture this and a copy of the option instead.
    auto tiers = [&](const QList<DonationOption>& options) {
        auto* holder = new QWidget;
        auto* wrap = new WrapLayout(holder, 12, 12);
        for (const DonationOption& option : options)
            wrap->addWidget(new TierCard(colors, option, _selectedOption && _selectedOption->id == option.id,
                [this, option] { selectOption(option); }));
        return holder;
    };

    // Monthly section, or the spinner, or the unavailable banner.
    if (!_services.provider->isSetUp()) {
        // The branches are tried in order: not set up, loading, nothing on offer, monthly options.
        // If there are only one-time options, none of them applies and the section further down
        // stands alone.
        auto* notice = new NotSetUpNotice(notSetUpText());
        notice->setObjectName(QStringLiteral("donationsNotSetUp"));
        body->addWidget(notice);
    } else if (_isLoadingProducts) {
        body->addWidget(donateText(QStringLiteral("Loading donation options…"), AppTypography::_base(500, 13), colors.primary, true,
            QStringLiteral("productsLoading")));
    } else if (_monthlyOptions.isEmpty() && _oneTimeOptions.isEmpty()) {
        auto* banner = new PhoneCard(colors.backgroundCard, ColorUtils::withAlpha(colors.textTertiary, 0.2), 18);
        banner->setObjectName(QStringLiteral("unavailableBanner"));
        auto* column = new QVBoxLayout(banner);
        column->setContentsMargins(18, 18, 18, 14);
        column->setSpacing(8);
        auto* store = new GlyphIcon(Glyph::named(QStringLiteral("storefront")), 32);
        store->setColor(colors.textTertiary);
        column->addWidget(store, 0, Qt::AlignHCenter);
        column->addWidget(donateText(QStringLiteral("Donation options unavailable"), AppTypography::_base(700, 16), colors.textPrimary, true));
        column->addWidget(donateText(QStringLiteral("Donation options couldn't be loaded. Please make sure you have a stable internet "
                                                    "connection and try again."),
            AppTypography::_base(400, 13), colors.textSecondary, true));
        auto* retry = new QPushButton(PhonePageKit::glyphIcon(QStringLiteral("arrow-clockwise"), colors.primary), QStringLiteral("Try again"));
        retry->setObjectName(QStringLiteral("tryAgain"));
        retry->setFlat(true);
        retry->setCursor(Qt::PointingHandCursor);
        retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600; }").arg(colors.primary.name()));
        // The fetch sets the loading flag and rebuilds before it waits, so the click has a visible
        // effect at once.
        connect(retry, &QPushButton::clicked, this, [this] { detached(fetchProducts(), QStringLiteral("donate: products")); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        body->addWidget(banner);
    } else if (!_monthlyOptions.isEmpty()) {
        auto* card = new PhoneCard(ColorUtils::withAlpha(colors.primary, dark ? 0.18 : 0.08), ColorUtils::withAlpha(colors.primary, 0.25), 18);
        card->setObjectName(QStringLiteral("monthlySection"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
        column->addWidget(iconRow(colors, QStringLiteral("hand-heart"),
            donateText(QStringLiteral("Sadaqah Made Simple"), AppTypography::_base(700, 16), colors.textPrimary)));
        column->addWidget(donateText(QStringLiteral("Small monthly donations you can make for Sadaqah - set it once and let it run. Your "
                                                    "support helps keep Velunor free and accessible for everyone."),
            AppTypography::_base(400, 13, 1.4), colors.textSecondary, true));
        column->addWidget(tiers(_monthlyOptions));
        body->addWidget(card);
    }
    // The loading flag is tested because the lists keep their former content during another fetch.
    // An install that is not set up never gets past the start of fetchProducts, so its list stays
    // empty.
    if (!_isLoadingProducts && !_oneTimeOptions.isEmpty()) {
        auto* section = new QWidget;
        section->setObjectName(QStringLiteral("oneTimeSection"));
        auto* column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(donateText(QStringLiteral("One-Time Donations"), AppTypography::_base(700, 16), colors.textPrimary));
        column->addWidget(donateText(_monthlyOptions.isEmpty()
                                         ? QStringLiteral("Support Velunor with a one-time gift, any amount helps.")
                                         : QStringLiteral("If you can't commit to a monthly Sadaqah, we also have one-time options."),
            AppTypography::_base(400, 13), colors.textSecondary, true, QStringLiteral("oneTimeSubtitle")));
        column->addWidget(tiers(_oneTimeOptions));
        body->addWidget(section);
    }

    // The donate button.
    auto* donateButton = new QPushButton;
    donateButton->setObjectName(QStringLiteral("donateButton"));
    donateButton->setCursor(Qt::PointingHandCursor);
    // A selected option can add its description as a second line, which needs more height.
    donateButton->setMinimumHeight(_selectedOption ? 60 : 52);
    donateButton->setFont(AppTypography::_base(700, 16).font());
    QString label = _isPurchasing ? QStringLiteral("Opening checkout…") : donateLabel();
    if (_selectedOption && !_isPurchasing && !_selectedOption->description.isEmpty())
        label += QStringLiteral("\n") + _selectedOption->description;
    donateButton->setText(label);
    if (!_isPurchasing)
        donateButton->setIcon(PhonePageKit::glyphIcon(QStringLiteral("hand-heart"), Qt::white));
    // A button that cannot pay is disabled and says why, rather than ignoring the tap.
    const QString blocked = donateBlockedReason();
    // Both conditions are needed, since donateBlockedReason returns an empty string during a
    // checkout.
    donateButton->setEnabled(!_isPurchasing && blocked.isEmpty());
    donateButton->setToolTip(blocked);
    // The half-transparent colours are written with HexArgb because the default form of name()
    // leaves out the alpha value.
    donateButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px; padding: 6px; } "
                                               "QPushButton:disabled { background: %2; color: %3; }")
            .arg(colors.primary.name(), ColorUtils::withAlpha(colors.primary, 0.45).name(QColor::HexArgb),
                ColorUtils::withAlpha(Qt::white, 0.85).name(QColor::HexArgb)));
    connect(donateButton, &QPushButton::clicked, this, [this] { detached(donate(), QStringLiteral("donate: checkout")); });
    body->addWidget(donateButton);

    auto* disclaimer = new PhoneCard(ColorUtils::withAlpha(colors.error, 0.08), ColorUtils::withAlpha(colors.error, 0.2), 14);
    auto* disclaimerRow = new QHBoxLayout(disclaimer);
    disclaimerRow->setContentsMargins(14, 12, 14, 12);
    disclaimerRow->addWidget(iconRow(colors, QStringLiteral("info"),
        donateText(QStringLiteral("A donation does not add or unlock any features in the app. This is purely a donation to support "
                                  "development and be a cause of Sadaqah Jariyah."),
            AppTypography::_base(400, 12.5, 1.4), colors.textSecondary)));
    body->addWidget(disclaimer);

    auto* impact = new PhoneCard(colors.backgroundCard, {}, 18);
    auto* impactColumn = new QVBoxLayout(impact);
    impactColumn->setContentsMargins(16, 16, 16, 16);
    impactColumn->setSpacing(10);
    impactColumn->addWidget(donateText(QStringLiteral("If this app has benefited you even once, consider supporting its development and "
                                                      "be a part of a continuous reward (Sadaqah Jariyah)."),
        AppTypography::_base(500, 14, 1.4), colors.textPrimary, true));
    // These strings go through fromLatin1, so a character outside Latin-1, such as the one in
    // "duʿa'" below, would come out garbled here and needs a QStringLiteral.
    for (const auto& [glyph, line] : {std::pair{"users-three", "You help thousands remember Allah daily"},
             std::pair{"book-open", "You contribute to beneficial knowledge"},
             std::pair{"infinity", "You earn reward every time someone benefits from the app"}})
        impactColumn->addWidget(iconRow(colors, QString::fromLatin1(glyph),
            donateText(QString::fromLatin1(line), AppTypography::_base(400, 13), colors.textSecondary)));
    body->addWidget(impact);

    for (const auto& [glyph, title, line] : {std::tuple{"hard-drives", "Servers & Hosting", "Database and hosting costs are really expensive to maintain"},
             std::tuple{"prohibit", "No Ads, Ever", "Help us keep this app completely free with no ads"},
             std::tuple{"heart", "Helping Those in Need",
                 "Your support helps keep Velunor free and accessible for everyone, including those who can't afford it"},
             std::tuple{"sparkle", "Sadaqah Jariyah", "Be a cause of ongoing charity - reward that never stops"}}) {
        auto* reason = new PhoneSettingTile(colors, QString::fromLatin1(glyph), QString::fromLatin1(title), QString::fromLatin1(line), {},
            QStringLiteral("circle"));
        // The tile is made for settings and has a place for a control at its end; here it carries
        // text alone, so that part is hidden.
        reason->trailingArea()->hide();
        body->addWidget(reason);
    }

    auto* quote = new QuoteCard(colors);
    // The new card takes over the current quote and opacity before the pointer is switched to it.
    // A fade in progress then continues on this card, because the animation reaches the card
    // through _quoteCard at every step.
    quote->setQuote(_currentQuoteIndex);
    quote->setContentOpacity(_quoteOpacity);
    _quoteCard = quote;
    body->addWidget(quote);

    auto* trust = new QVBoxLayout;
    trust->setSpacing(4);
    auto* lock = iconRow(colors, QStringLiteral("lock"),
        donateText(QStringLiteral("Your browser opens a secure checkout. No payment details are entered in this app."),
            AppTypography::_base(600, 13), colors.textSecondary, false, QStringLiteral("trustLine")),
        16);
    trust->addWidget(lock);
    // The note is worked out anew with each build, so it follows the selected option.
    trust->addWidget(donateText(footerNote(), AppTypography::_base(400, 12), colors.textTertiary, true, QStringLiteral("footerNote")));
    body->addLayout(trust);

    body->addWidget(donateText(QStringLiteral("🤍"), AppTypography::_base(400, 24), colors.textPrimary, true));
    body->addWidget(donateText(QStringLiteral("If you can't support financially, please keep us in your duʿa'.\nThat alone means more than you know."),
        AppTypography::_base(500, 14, 1.4), colors.textPrimary, true));
    auto* accept = donateText(QStringLiteral("May Allah accept from you and from us."), AppTypography::_base(400, 13), colors.textSecondary, true);
    QFont italic = accept->font();
    italic.setItalic(true);
    accept->setFont(italic);
    body->addWidget(accept);
}
