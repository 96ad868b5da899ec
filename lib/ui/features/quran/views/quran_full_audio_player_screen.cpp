/*
 * Draws a dark, full-window player on top of a QuranAudioPlayer owned elsewhere. The constructor
 * copies the player's state, then its position, duration and playing updates keep those copies
 * current. A change that alters the layout or wording goes through _rebuild, which replaces the
 * whole content widget, while plain progress goes through _refreshProgress, which touches just the
 * time labels and the slider. Taps act on the player directly, or await the callbacks in _options
 * when audio must be loaded or the reciter changed. Those waits can outlast the screen, so each
 * coroutine holds a QPointer to it and checks that before using members again.
 */
#include "ui/features/quran/views/quran_full_audio_player_screen.h"

#include "data/services/app_log.h"
#include "data/services/quran_audio_player.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "ui/core/widgets/app_sheet.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/painting.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/quran/views/quran_session_texts.h"
#include "ui/features/quran/views/widgets/quran_kit.h"
#include "ui/features/quran/views/widgets/quran_progress_widgets.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kPlayerBackground(0x0F, 0x10, 0x0F);
const QColor kMint(0xB0, 0xE8, 0xD3);
const QColor kMedallionField(0x22, 0x77, 0x58);
const QColor kDimWhite(255, 255, 255, 153);

TextStyle playerStyle(const QColor& color, double size, int weight = 500) { return quranStyle(color, size, std::nullopt, weight); }

// A glyph over an optional label that runs an action; drawn in one colour.
class PlayerGlyphButton final : public QAbstractButton {
public:
    PlayerGlyphButton(QString glyph, QString label, QColor color, double iconSize, std::function<void()> action, QWidget* parent)
        : QAbstractButton(parent)
        , _glyph(std::move(glyph))
        , _color(std::move(color))
        , _iconSize(iconSize)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        // Without a label the button is a square 16 px larger than its icon, so a 24 px icon gives
        // 40 by 40. With one it is 72 wide and 28 px taller than the icon, here 52, which leaves
        // room for the text line.
        setFixedSize(label.isEmpty() ? QSize(int(iconSize) + 16, int(iconSize) + 16) : QSize(72, int(iconSize) + 28));
        // The action moves into the connection and lives as long as the button. An empty one makes
        // the click do nothing.
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
            if (action)
                action();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.4);
        // Unlabelled icons are centred, labelled ones sit 2 px from the top. For a 24 px icon the
        // label then starts at 2 + 24 + 4 = 30 and its 20 px box ends at 50, inside the 52 px
        // height.
        const QRectF icon((width() - _iconSize) / 2, text().isEmpty() ? (height() - _iconSize) / 2 : 2, _iconSize, _iconSize);
        // The repeat mark comes from the Quran set, the rest from the desktop glyphs.
        const QString file = _glyph == QLatin1String("repeat") ? quranIconPath(_glyph)
                                                               : GlyphIcon::assetPath(Glyph::named(_glyph), GlyphStyle::regular);
        painter.drawImage(icon, GlyphIcon::tintedFile(file, _iconSize, _color, devicePixelRatioF()));
        if (!text().isEmpty()) {
            painter.setPen(_color);
            painter.setFont(playerStyle(_color, 11).font());
            painter.drawText(QRectF(0, icon.bottom() + 4, width(), 20), Qt::AlignHCenter | Qt::AlignTop, text());
        }
    }

private:
    QString _glyph;
    QColor _color;
    double _iconSize;
};

// The mint play disc: a spinner while busy, else pause or play.
class PlayDisc final : public QAbstractButton {
public:
    // Both flags are fixed for the life of the disc. A change of state shows because _rebuild
    // makes a new disc, not because this one is updated.
    PlayDisc(bool playing, bool busy, QWidget* parent) : QAbstractButton(parent), _playing(playing), _busy(busy)
    {
        setObjectName(QStringLiteral("quran-play-disc"));
        setAccessibleName(busy ? QStringLiteral("Preparing") : playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
        setFixedSize(68, 68);
        // Busy changes the cursor but does not disable the button. A click still arrives, and
        // togglePlay drops it through its isBusy check.
        setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kMint);
        painter.drawEllipse(QRectF(rect()));
        // A 20 px inset on each side of the 68 px disc leaves a 28 px square, shared by the
        // spinner and the glyph so that neither shifts when they swap.
        const QRectF inner = QRectF(rect()).adjusted(20, 20, -20, -20);
        if (_busy)
            Painting::spinner(painter, inner, kPlayerBackground, 3, 0.1);
        else
            GlyphIcon::paint(painter, inner, Glyph::named(_playing ? QStringLiteral("pause") : QStringLiteral("play")),
                GlyphStyle::fill, kPlayerBackground);
    }

private:
    bool _playing;
    bool _busy;
};

// A dark card for the player's sheets.
QWidget* playerSheetCard(QVBoxLayout*& column, const QString& title)
{
    // The card starts without a parent, and both callers hand it to showCappedSheet. The layout
    // belongs to the card; `column` just lets the caller append rows below the title.
    auto* card = new QuranRoundedPanel(QColor(0x1A, 0x1C, 0x1B), 24);
    column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(4);
    column->addWidget(StyledText::label(title, playerStyle(Qt::white, 18, 600)));
    return card;
}

// One row of a player sheet: text, an optional caption and a mint check when chosen.
QAbstractButton* playerSheetRow(const QString& text, const QString& caption, bool chosen, bool enabled, QColor ink, QWidget* parent)
{
    // A local class is enough here because it adds no signals of its own: callers connect to the
    // clicked signal inherited from QAbstractButton.
    class Row final : public QAbstractButton {
    public:
        Row(QString caption, bool chosen, QColor ink, QWidget* parent)
            : QAbstractButton(parent)
            , _caption(std::move(caption))
            , _chosen(chosen)
            , _ink(std::move(ink))
        {
            setFixedHeight(_caption.isEmpty() ? 44 : 56);
            setCursor(Qt::PointingHandCursor);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(_ink);
            painter.setFont(playerStyle(_ink, 15, _chosen ? 600 : 500).font());
            // The right 32 px stay free for the check mark, chosen or not, so the text keeps its
            // place. In a 56 px row the text sits on the bottom of the upper 30.8 px and the
            // caption starts at about 32.5.
            const QRectF textRect(0, 0, width() - 32, _caption.isEmpty() ? height() : height() * 0.55);
            painter.drawText(textRect, Qt::AlignLeft | (_caption.isEmpty() ? Qt::AlignVCenter : Qt::AlignBottom), text());
            if (!_caption.isEmpty()) {
                painter.setPen(kDimWhite);
                painter.setFont(playerStyle(kDimWhite, 12).font());
                painter.drawText(QRectF(0, height() * 0.58, width() - 32, height() * 0.42), Qt::AlignLeft | Qt::AlignTop, _caption);
            }
            if (_chosen)
                GlyphIcon::paint(painter, QRectF(width() - 22, (height() - 20) / 2.0, 20, 20), Glyph::named(QStringLiteral("check")),
                    GlyphStyle::regular, kMint);
        }

    private:
        QString _caption;
        bool _chosen;
        QColor _ink;
    };
    auto* button = new Row(caption, chosen, std::move(ink), parent);
    button->setText(text);
    button->setAccessibleName(text);
    // A disabled row emits no clicks, but paintEvent does not dim it. The caller has to pass a
    // fainter ink to show that it cannot be chosen.
    button->setEnabled(enabled);
    return button;
}

} // namespace

QuranFullAudioPlayerScreen::QuranFullAudioPlayerScreen(Options options, QWidget* parent)
    : QWidget(parent)
    , _options(std::move(options))
    , _reciter(_options.reciter)
    , _column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("QuranFullAudioPlayerScreen"));
    // The player is used without a null check, here and in the handlers below, so Options must
    // carry a valid one for as long as the screen is in use.
    QuranAudioPlayer* player = _options.player;
    // Reading the state before subscribing lets the first _rebuild show audio that is already
    // running, without waiting for the next signal. An unknown duration is kept as 0.
    _playing = player->isPlaying();
    _speed = player->speed();
    _repeat = player->isLooping();
    _positionMs = player->currentPositionMs();
    _durationMs = player->durationMs().value_or(0);
    // Context `this`: updates after the screen has closed are dropped with it.
    connect(player, &QuranAudioPlayer::positionChangedMs, this, [this](qint64 position) {
        _positionMs = position;
        const std::optional<ActiveWordInfo> word = _options.player->getActiveWordInfo(position);
        // The caption names the ayah, not the word, so moving between words of one verse needs no
        // rebuild. No active word counts as an empty key, so entering or leaving a stretch without
        // words also rebuilds.
        const bool verseChanged = (word ? word->verseKey : QString()) != (_activeWord ? _activeWord->verseKey : QString());
        _activeWord = word;
        if (verseChanged)
            _rebuild();
        else
            _refreshProgress();
    });
    player->subscribeDurationMs(this, [this](std::optional<qint64> duration) {
        // A missing duration is ignored, which keeps the last known length on screen.
        if (!duration)
            return;
        // Crossing 1 ms in either direction shows or hides the streaming line and enables or
        // disables the slider, and both are decided in _rebuild. A change from one real length to
        // another needs just new numbers.
        const bool wasEmpty = _durationMs < 1;
        _durationMs = *duration;
        if (wasEmpty != (_durationMs < 1))
            _rebuild();
        else
            _refreshProgress();
    });
    connect(player, &QuranAudioPlayer::playerStateChanged, this, [this](AudioPlayerState state) {
        // Other state changes arrive on this signal too. Comparing first avoids rebuilding the
        // page when playing has not changed.
        if (state.playing != _playing) {
            _playing = state.playing;
            _rebuild();
        }
    });
    _column->setContentsMargins(24, 12, 24, 24);
    _column->setSpacing(0);
    _rebuild();
}

QuranFullAudioPlayerScreen::~QuranFullAudioPlayerScreen()
{
    // The sleep timer lives only as long as the screen.
    if (_sleepTimer)
        AppClock::cancel(_sleepTimer);
}

void QuranFullAudioPlayerScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kPlayerBackground);
}

QList<Reciter> QuranFullAudioPlayerScreen::recitersFor(const QList<Reciter>& reciters, ReciterPlaybackMode mode)
{
    QList<Reciter> found;
    for (const Reciter& reciter : reciters)
        if (playbackModeOf(reciter) == mode)
            found << reciter;
    // Names are compared in lower case so that capitals do not split the order. The stable sort
    // leaves reciters with equal names in the order they came in.
    std::stable_sort(found.begin(), found.end(),
        [](const Reciter& a, const Reciter& b) { return a.name.toLower() < b.name.toLower(); });
    return found;
}

void QuranFullAudioPlayerScreen::_refreshProgress()
{
    if (_position)
        _position->setText(quranPlayerTimeLabel(_positionMs));
    if (_duration)
        _duration->setText(quranPlayerTimeLabel(_durationMs));
    // While the user holds the handle, playback must not pull it away, so the slider waits and the
    // labels go on updating.
    if (_slider && !_slider->isSliderDown()) {
        // Without the blocker this write would emit valueChanged as if the value had been moved by
        // hand.
        const QSignalBlocker block(_slider);
        // The slider counts in thousandths of the duration: 30,000 ms of 120,000 gives 250. The
        // clamp holds a position past the end at 1000, and the test for an empty duration avoids
        // dividing by zero.
        _slider->setValue(_durationMs < 1 ? 0 : int(std::clamp(double(_positionMs) / _durationMs, 0.0, 1.0) * 1000));
    }
}

void QuranFullAudioPlayerScreen::_rebuild()
{
    // One content widget per build: the old one goes whole, nested rows included.
    if (_content) {
        // The old page is hidden at once because its deletion waits for the event loop, and a
        // hidden widget takes no room in the layout beside the new page. Deletion has to wait
        // because a rebuild is often started by a button inside that page, whose click is still
        // being handled.
        _content->hide();
        _content->deleteLater();
    }
    _content = new QWidget(this);
    QWidget* const page = _content;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _column->addWidget(page);
    auto* top = new QHBoxLayout;
    top->addWidget(new PlayerGlyphButton(QStringLiteral("caret-down"), {}, Qt::white, 24,
        [this] {
            if (Navigator* navigator = Navigator::of(this))
                navigator->maybePop();
        },
        this));
    QLabel* nowPlaying = StyledText::label(QStringLiteral("NOW PLAYING · SURAH"), playerStyle(kDimWhite, 11, 600));
    nowPlaying->setAlignment(Qt::AlignCenter);
    top->addWidget(nowPlaying, 1);
    auto* reciters = new PlayerGlyphButton(QStringLiteral("dots-three-vertical"), {}, Qt::white, 24,
        [this] { detached(showReciterSheet(), QStringLiteral("reciter sheet")); }, page);
    // The button has no label, so its constructor left the accessible name empty. Screen readers
    // get it from here.
    reciters->setAccessibleName(QStringLiteral("Select Reciter"));
    top->addWidget(reciters);
    // Adding the row to the page's layout moves its widgets under the page. The close button,
    // created with the screen as parent, is thereby removed with the rest at the next rebuild.
    column->addLayout(top);

    // This stretch and the equal one after the medallion share the spare height, which keeps the
    // medallion centred between the top row and the title.
    column->addStretch(1);
    auto* medallion = new QuranRoundedPanel(kMedallionField, 40, {}, page);
    medallion->setFixedSize(228, 228);
    auto* medallionLayout = new QVBoxLayout(medallion);
    medallionLayout->setAlignment(Qt::AlignCenter);
    medallionLayout->addWidget(new QuranMedallionGlyph(_options.chapter, medallion));
    column->addWidget(medallion, 0, Qt::AlignHCenter);
    column->addStretch(1);

    QLabel* title = StyledText::label(_options.surahName, playerStyle(Qt::white, 22, 600), {}, QStringLiteral("quran-player-title"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    // Until a duration is known, this line gives the reason the audio is unavailable, or else says
    // that it is streamed.
    if (_durationMs < 1) {
        QLabel* streaming = StyledText::label(_options.unavailableReason.value_or(QStringLiteral("Streaming audio · Internet required")),
            playerStyle(kDimWhite, 12), {}, QStringLiteral("quran-player-streaming"));
        streaming->setAlignment(Qt::AlignCenter);
        column->addWidget(streaming);
    }
    QStringList caption;
    if (_reciter)
        caption << _reciter->name;
    // The verse key has the form surah:ayah, so section 1 of "2:255" is "255". With a reciter
    // chosen the caption reads as the name, a dot and "Ayah 255"; with neither part it stays
    // empty.
    if (_activeWord)
        caption << QStringLiteral("Ayah ") + _activeWord->verseKey.section(QLatin1Char(':'), 1, 1);
    _caption = StyledText::label(caption.join(QStringLiteral(" · ")), playerStyle(kMint, 13), {}, QStringLiteral("quran-player-caption"));
    _caption->setAlignment(Qt::AlignCenter);
    column->addWidget(_caption);
    column->addSpacing(16);

    _slider = new QSlider(Qt::Horizontal, page);
    _slider->setObjectName(QStringLiteral("quran-player-slider"));
    _slider->setRange(0, 1000);
    _slider->setEnabled(_durationMs >= 1);
    _slider->setStyleSheet(QStringLiteral("QSlider::groove:horizontal{height:4px;background:#2A2D2B;border-radius:2px;}"
                                          "QSlider::sub-page:horizontal{background:#B0E8D3;border-radius:2px;}"
                                          "QSlider::handle:horizontal{background:#B0E8D3;width:14px;margin:-5px 0;border-radius:7px;}"));
    // Seeking happens just while the handle is held, the reverse of the scale in _refreshProgress:
    // value 250 of a 120,000 ms surah seeks to 30,000. With no duration there is nothing to scale,
    // so the move is ignored.
    connect(_slider, &QSlider::valueChanged, this, [this](int value) {
        if (_durationMs >= 1 && _slider->isSliderDown())
            _options.player->seek(qint64(value / 1000.0 * _durationMs));
    });
    column->addWidget(_slider);
    auto* times = new QHBoxLayout;
    _position = StyledText::label({}, playerStyle(kDimWhite, 12), {}, QStringLiteral("quran-player-position"));
    _duration = StyledText::label({}, playerStyle(kDimWhite, 12), {}, QStringLiteral("quran-player-duration"));
    times->addWidget(_position);
    times->addStretch(1);
    times->addWidget(_duration);
    column->addLayout(times);
    // The labels were created empty and the slider at 0. This fills all three, so it has to come
    // after they exist.
    _refreshProgress();
    column->addSpacing(16);

    auto* transport = new QHBoxLayout;
    transport->addStretch(1);
    auto* back = new PlayerGlyphButton(QStringLiteral("clock-counter-clockwise"), {}, Qt::white, 28, [this] { seekBy(-10'000); }, page);
    transport->addWidget(back);
    transport->addSpacing(24);
    auto* disc = new PlayDisc(_playing, isBusy(), page);
    connect(disc, &QAbstractButton::clicked, this, [this] { detached(togglePlay(), QStringLiteral("full player play")); });
    transport->addWidget(disc);
    transport->addSpacing(24);
    auto* forward = new PlayerGlyphButton(QStringLiteral("clock-clockwise"), {}, Qt::white, 28, [this] { seekBy(10'000); }, page);
    transport->addWidget(forward);
    transport->addStretch(1);
    // With a reason set, the transport buttons are disabled and explain themselves in a tooltip.
    // The options row below is not affected, so another reciter can still be picked.
    if (_options.unavailableReason)
        for (QAbstractButton* control : { static_cast<QAbstractButton*>(back), static_cast<QAbstractButton*>(disc),
                 static_cast<QAbstractButton*>(forward) }) {
            control->setEnabled(false);
            control->setToolTip(*_options.unavailableReason);
        }
    column->addLayout(transport);
    column->addSpacing(24);

    auto* optionsRow = new QHBoxLayout;
    const struct {
        QString glyph;
        QString label;
        bool active;
        std::function<void()> action;
    } options[] = {
        { QStringLiteral("repeat"), QStringLiteral("Repeat"), _repeat, [this] { toggleRepeat(); } },
        { QStringLiteral("gauge"), quranSpeedLabel(_speed), _speed != 1.0, [this] { changeSpeed(); } },
        { QStringLiteral("microphone"), QStringLiteral("Reciter"), false,
            [this] { detached(showReciterSheet(), QStringLiteral("reciter sheet")); } },
        { QStringLiteral("moon"), _sleepMinutes ? QStringLiteral("%1m").arg(*_sleepMinutes) : QStringLiteral("Sleep"),
            _sleepMinutes.has_value(), [this] { detached(showSleepSheet(), QStringLiteral("sleep sheet")); } },
    };
    for (const auto& option : options) {
        // The button gets its own copy of the action, so it keeps working after this local array
        // is gone. Mint marks an option that is on, such as a speed other than 1.0 or a running
        // sleep timer.
        auto* button = new PlayerGlyphButton(option.glyph, option.label, option.active ? kMint : kDimWhite, 24, option.action, page);
        button->setObjectName(QStringLiteral("quran-player-option"));
        optionsRow->addWidget(button, 1, Qt::AlignHCenter);
    }
    column->addLayout(optionsRow);
}

void QuranFullAudioPlayerScreen::seekBy(qint64 deltaMs)
{
    // The jump starts from the last reported position and stays inside the surah: at 4,000 ms,
    // back 10,000 gives 0; at 115,000 of 120,000, forward gives 120,000. While the duration is 0
    // both directions give 0. The inner max keeps the upper bound from falling below the lower
    // one, which std::clamp requires.
    const qint64 target = std::clamp(_positionMs + deltaMs, qint64(0), std::max(qint64(0), _durationMs));
    _options.player->seek(target);
}

QCoro::Task<> QuranFullAudioPlayerScreen::togglePlay()
{
    // A second load must not start while a switch or a preparation runs.
    if (isBusy())
        co_return;
    QPointer<QuranFullAudioPlayerScreen> self(this);
    // No duration and no playback means that nothing is loaded yet, so the audio is fetched first.
    // Otherwise the tap goes straight to the player.
    if (_durationMs < 1 && !_playing) {
        // The flag is set before the rebuild so that the new disc shows its spinner, and it turns
        // away further taps during the wait.
        _preparing = true;
        _rebuild();
        // Stays false when there is no callback or when it throws, so playback is not toggled on
        // audio that failed to load.
        bool loaded = false;
        try {
            loaded = _options.onEnsureAudio ? co_await _options.onEnsureAudio() : false;
        } catch (...) {
            consolePrint(QStringLiteral("Full player could not load audio: ") + GuardedZone::describe(std::current_exception()));
        }
        // The screen may have been closed during the wait. From here on members may be used just
        // because this check passed.
        if (!self)
            co_return;
        // Cleared whether or not the load worked, so the disc leaves its busy look and can be
        // tapped again.
        _preparing = false;
        _rebuild();
        if (!loaded)
            co_return;
    }
    // _playing is not set here. It follows from playerStateChanged, which also redraws the disc.
    _options.player->togglePlayPause();
}

void QuranFullAudioPlayerScreen::changeSpeed()
{
    // The screen's own copy is moved on and then sent to the player. No handler reads the speed
    // back, so the label relies on this copy, and the same holds for _repeat.
    _speed = nextQuranPlaybackSpeed(_speed);
    _options.player->setSpeed(_speed);
    _rebuild();
}

void QuranFullAudioPlayerScreen::toggleRepeat()
{
    _repeat = !_repeat;
    _options.player->setLooping(_repeat);
    _rebuild();
}

void QuranFullAudioPlayerScreen::startSleepTimer(int minutes)
{
    // A new choice replaces the running timer. Without the cancel, the earlier one would still
    // pause playback at its own time.
    if (_sleepTimer)
        AppClock::cancel(_sleepTimer);
    _sleepMinutes = minutes;
    // Widening to qint64 before multiplying keeps the product out of int range limits; 15 minutes
    // become 900,000 ms.
    _sleepTimer = AppClock::singleShot(qint64(minutes) * 60'000, this, [this] {
        // The timer has fired, so its id is cleared first. Zero means no timer, and neither the
        // destructor nor a later start will then cancel a spent id.
        _sleepTimer = 0;
        _options.player->pause();
        _sleepMinutes.reset();
        _rebuild();
    });
    _rebuild();
}

void QuranFullAudioPlayerScreen::cancelSleepTimer()
{
    // Turning the timer off leaves playback as it is. The rebuild returns the option's label from
    // the minutes to "Sleep".
    if (_sleepTimer)
        AppClock::cancel(_sleepTimer);
    _sleepTimer = 0;
    _sleepMinutes.reset();
    _rebuild();
}

// The reciter is taken by value because the coroutine still needs it after the wait, when a
// caller's reference might have ended.
QCoro::Task<> QuranFullAudioPlayerScreen::switchReciter(Reciter reciter)
{
    if (isBusy())
        co_return;
    QPointer<QuranFullAudioPlayerScreen> self(this);
    _switching = true;
    _rebuild();
    // Starts as true so that a screen without a callback still takes on the chosen reciter. Just
    // an exception counts as a failed switch.
    bool switched = true;
    try {
        if (_options.onReciterChanged)
            co_await _options.onReciterChanged(reciter);
    } catch (...) {
        switched = false;
        consolePrint(QStringLiteral("Reciter switch failed: ") + GuardedZone::describe(std::current_exception()));
    }
    if (!self)
        co_return;
    _switching = false;
    // The reciter changes after the callback has succeeded, so on failure the caption and the
    // sheet's check mark stay with the previous one.
    if (switched)
        _reciter = reciter;
    else
        SnackBar::show(self, switchFailedText);
    _rebuild();
}

QCoro::Task<> QuranFullAudioPlayerScreen::showReciterSheet()
{
    QPointer<QuranFullAudioPlayerScreen> self(this);
    QVBoxLayout* column = nullptr;
    QWidget* card = playerSheetCard(column, QStringLiteral("Select Reciter"));
    card->setObjectName(QStringLiteral("quran-reciter-sheet"));
    // Shared by the row handlers and this coroutine, so it stays valid whichever ends first. It
    // remains empty when the sheet is closed without a choice.
    auto chosen = std::make_shared<std::optional<Reciter>>();
    for (const ReciterPlaybackMode mode : { ReciterPlaybackMode::wordByWord, ReciterPlaybackMode::ayahByAyah, ReciterPlaybackMode::continuous }) {
        const QList<Reciter> reciters = recitersFor(_options.reciters, mode);
        // A mode without reciters gets no header, so no group appears with a count of 0.
        if (reciters.isEmpty())
            continue;
        column->addSpacing(12);
        auto* header = new QHBoxLayout;
        header->addWidget(StyledText::label(playbackModeTitle(mode), playerStyle(Qt::white, 14, 600)));
        header->addWidget(StyledText::label(QStringLiteral("· %1").arg(reciters.size()), playerStyle(kMint, 14, 600)));
        header->addStretch(1);
        column->addLayout(header);
        column->addWidget(StyledText::label(playbackModeDescription(mode), playerStyle(kDimWhite, 12)));
        for (const Reciter& reciter : reciters) {
            const bool selected = _reciter && _reciter->id == reciter.id;
            // Unavailable is tested first, so a selected reciter whose source is unavailable gets
            // the faint ink, though its check mark is still drawn.
            const QColor ink = !reciter.isAvailable ? QColor(255, 255, 255, 90) : selected ? kMint : QColor(Qt::white);
            QAbstractButton* row = playerSheetRow(reciter.name,
                reciter.isAvailable ? reciter.style : reciter.style + QStringLiteral(" · source unavailable"), selected,
                reciter.isAvailable, ink, card);
            // The choice is stored before the sheet is popped, because the code after the wait
            // reads it once the sheet has closed.
            QObject::connect(row, &QAbstractButton::clicked, card, [card, chosen, reciter] {
                *chosen = reciter;
                if (Navigator* navigator = Navigator::of(card))
                    navigator->maybePop();
            });
            column->addWidget(row);
        }
    }
    column->addStretch(1);
    co_await showCappedSheet(this, transparentScrollArea(card), 0.65);
    // The switch starts after the sheet has closed, so its rebuild and any failure message appear
    // on the player itself.
    if (self && *chosen)
        co_await switchReciter(**chosen);
}

QCoro::Task<> QuranFullAudioPlayerScreen::showSleepSheet()
{
    QPointer<QuranFullAudioPlayerScreen> self(this);
    QVBoxLayout* column = nullptr;
    QWidget* card = playerSheetCard(column, QStringLiteral("Sleep timer"));
    card->setObjectName(QStringLiteral("quran-sleep-sheet"));
    auto choice = std::make_shared<std::optional<int>>();
    // The lambda may capture by reference because it is called before the wait. The click handler
    // runs during the wait, so it holds its own copies of the card, choice and value.
    const auto addRow = [&](const QString& text, int value, bool chosen) {
        QAbstractButton* row = playerSheetRow(text, {}, chosen, true, Qt::white, card);
        QObject::connect(row, &QAbstractButton::clicked, card, [card, choice, value] {
            *choice = value;
            if (Navigator* navigator = Navigator::of(card))
                navigator->maybePop();
        });
        column->addWidget(row);
    };
    // Comparing the optional with a number is false when no timer is set, so no row is checked
    // then.
    for (const int minutes : sleepChoices)
        addRow(QStringLiteral("%1 minutes").arg(minutes), minutes, _sleepMinutes == minutes);
    // 0 stands for turning the timer off, so it must not appear among sleepChoices. The row is
    // offered just while a timer is set.
    if (_sleepMinutes)
        addRow(QStringLiteral("Turn off"), 0, false);
    co_await showCappedSheet(this, card, 0.8);
    // An empty choice means the sheet was dismissed and the timer stays as it was. That differs
    // from a stored 0, which is a choice and cancels the timer below.
    if (!self || !*choice)
        co_return;
    if (**choice == 0)
        cancelSleepTimer();
    else
        startSleepTimer(**choice);
}
