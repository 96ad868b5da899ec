/*
 * Builds the playback controls of a recitation: a mini player, a full sheet, a reciter list and a
 * prompt for choosing the first ayah. The sheet takes a snapshot of everything that affects its
 * layout and rebuilds its widgets only when that snapshot differs from the one last built;
 * otherwise a refresh just moves the slider and rewrites the two time labels. Slider and skip
 * input goes straight to the recitation, while play, page turns and the choice of reciter go
 * through the supplied actions. Refreshes come from the recitation's change signal and from the
 * sheet being shown.
 */
#include "ui/features/quran/views/mushaf/mushaf_player_controls.h"

#include "data/services/quran_audio_player.h"
#include "engine/guarded_zone.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/quran/views/mushaf/mushaf_recitation.h"
#include "ui/features/quran/views/quran_session_texts.h"
#include "ui/features/quran/views/widgets/quran_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor gold(0xE3, 0xC6, 0x66);
const QColor nearBlack(0x12, 0x14, 0x13);

// Names come from the pack and the network: shown as plain text.
QLabel* controlLabel(const QString& text, const TextStyle& style, QWidget* parent, const QString& name = {})
{
    // The plain format is set after the label is made, so a name containing something like "<b>"
    // appears literally instead of being read as markup.
    QLabel* label = StyledText::label(text, style, {}, name);
    label->setTextFormat(Qt::PlainText);
    label->setParent(parent);
    return label;
}

QWidget* dragHandle(const QColor& color, QWidget* parent)
{
    auto* handle = new QWidget(parent);
    handle->setFixedSize(40, 4);
    // A plain QWidget paints no background of its own unless this is on; the palette colour below
    // would otherwise have no effect.
    handle->setAutoFillBackground(true);
    QPalette palette = handle->palette();
    palette.setColor(QPalette::Window, color);
    handle->setPalette(palette);
    return handle;
}

// Icon buttons take the resolved asset path returned here, whereas a Chip is given the bare glyph
// name and resolves it while painting.
QString glyphFile(const char* name, GlyphStyle style = GlyphStyle::regular)
{
    return GlyphIcon::assetPath(Glyph::named(QString::fromLatin1(name)), style);
}

// A small rounded chip with an optional icon.
class Chip final : public QAbstractButton {
public:
    Chip(QString text, QString glyph, QColor ink, QColor fill, QWidget* parent)
        : QAbstractButton(parent), _iconFile(std::move(glyph)), _ink(std::move(ink)), _fill(std::move(fill))
    {
        setText(std::move(text));
        // The parameter hides the button's text() and has just been moved from, so the value is
        // read back through the base class.
        setAccessibleName(QAbstractButton::text());
        setFont(quranStyle(_ink, 12, std::nullopt, 600).font());
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        // 20 is the 10 pixel margin on both sides; an icon adds 16 for itself and 4 for the gap.
        // paintEvent uses the same numbers, so the two must change together or the text is cut
        // off.
        return { fontMetrics().horizontalAdvance(text()) + (_iconFile.isEmpty() ? 20 : 40), 30 };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_fill);
        // A radius of half the height makes the ends full semicircles at whatever height the
        // layout gives.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        int x = 10;
        if (!_iconFile.isEmpty()) {
            GlyphIcon::paint(painter, QRectF(x, (height() - 16) / 2.0, 16, 16), Glyph::named(_iconFile), GlyphStyle::regular, _ink);
            x += 20;
        }
        painter.setPen(_ink);
        painter.drawText(QRect(x, 0, width() - x - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    // The glyph's name; empty means a chip with text only, and both the width and the painting
    // depend on it.
    QString _iconFile;
    QColor _ink;
    QColor _fill;
};

} // namespace

// The bar is a snapshot: title and state are copied when it is built and nothing here connects it
// to later changes, so the caller has to build a new one to show them.
QuranMiniPlayer* mushafMiniPlayer(const MushafRecitation& recitation, const MushafPlayerActions& actions, QWidget* parent)
{
    QuranMiniPlayer::Options options;
    options.chooseReciter = actions.chooseReciter;
    options.open = actions.openFullPlayer;
    if (!recitation.isAvailable()) {
        // No play action: the button is inert and the text says why; the sheet says it too.
        options.title = QuranMiniPlayer::unavailableTitle;
        options.subtitle = QuranMiniPlayer::unavailableSubtitle;
        return new QuranMiniPlayer(options, parent);
    }
    options.title = recitation.reciter()->name; // available: a reciter is chosen
    options.subtitle = actions.surahName() + QStringLiteral(" · Full surah");
    options.playing = recitation.isPlaying();
    options.loading = recitation.isLoading();
    options.playPause = actions.toggleAudio;
    return new QuranMiniPlayer(options, parent);
}

// ---- MushafPlayerSheet ----

MushafPlayerSheet::MushafPlayerSheet(MushafRecitation* recitation, MushafPlayerActions actions, QWidget* parent)
    : QWidget(parent)
    , _recitation(recitation)
    , _actions(std::move(actions))
{
    setObjectName(QStringLiteral("mushaf-player-sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // A sheet without a recitation is allowed; the refresh below still builds its controls once.
    if (_recitation)
        connect(_recitation, &MushafRecitation::changed, this, &MushafPlayerSheet::refresh);
    refresh();
}

// Collects what decides which widgets exist and how they look. The playback position is left out
// on purpose: including it would rebuild the whole sheet, slider too, on every tick.
MushafPlayerSheet::Shape MushafPlayerSheet::_shape() const
{
    Shape shape;
    // The look is known only once the sheet sits in its window.
    shape.dark = QuranPalette::of(this).isDark;
    if (!_recitation)
        return shape;
    const MushafRecitation& r = *_recitation;
    shape.available = r.isAvailable();
    // A file whose length is still unknown gets no slider; when the duration becomes positive this
    // flag flips and the next refresh rebuilds with one.
    shape.withSlider = r.audioFile().has_value() && r.durationMs() > 0;
    shape.playing = r.isPlaying();
    shape.loading = r.isLoading();
    shape.reciter = r.reciter() ? r.reciter()->name : QString();
    shape.verse = r.activeVerseKey();
    // Called without a check, so this action has to be supplied along with a recitation. A page
    // turn reaches the arrows at the next refresh.
    shape.page = _actions.currentPage();
    return shape;
}

// Both texts are empty while no slider is built, because the labels exist only together with it.
QString MushafPlayerSheet::positionText() const { return _position ? _position->text() : QString(); }
QString MushafPlayerSheet::durationText() const { return _duration ? _duration->text() : QString(); }

void MushafPlayerSheet::refresh()
{
    const Shape shape = _shape();
    // _built starts out empty and an empty optional equals no shape, so the first refresh always
    // builds.
    if (_built != shape)
        _rebuild();
    // The slider and both time labels are created and cleared together, so testing the slider
    // covers the labels used below.
    if (!_recitation || !_slider)
        return;
    // Only the moving parts change between rebuilds.
    const qint64 duration = _recitation->durationMs();
    // Keeps the handle within the track: a position of 65000 in a recitation of 60000 ms gives
    // 60000, and an unknown duration gives 0.
    const qint64 position = duration < 1 ? 0 : std::clamp(_recitation->positionMs(), qint64(0), duration);
    // While the user holds the handle, playback must not pull it away; the time labels still
    // follow the recitation.
    if (!_slider->isSliderDown()) {
        const QSignalBlocker quiet(_slider);
        // The range is set before the value because a slider clamps its value to the current
        // range: the old, shorter range would cut off a later position. Signals are blocked so
        // this is not taken for user input.
        _slider->setRange(0, int(duration));
        _slider->setValue(int(position));
    }
    _position->setText(quranPlayerTimeLabel(_recitation->positionMs()));
    _duration->setText(quranPlayerTimeLabel(duration));
}

void MushafPlayerSheet::_rebuild()
{
    _built = _shape();
    const Shape shape = *_built;
    retireLayoutItems(layout());
    // These point into the content being retired. Clearing them first keeps refresh and the
    // release handler from using an old widget when the new build has no slider.
    _slider = nullptr;
    _position = nullptr;
    _duration = nullptr;
    const QuranPalette palette = QuranPalette::of(this);
    const bool dark = palette.isDark;
    const QColor ink = dark ? QuranPalette::lightLabel() : QColor(0x1B, 0x1E, 0x1C);
    QColor dim = ink;
    dim.setAlphaF(0.6);

    // Every build gets a fresh container that parents all of its controls, so the whole set is
    // replaced as one layout item.
    _content = new QWidget(this);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(20, 12, 20, 24);
    column->setSpacing(12);
    column->addWidget(dragHandle(dim, _content), 0, Qt::AlignHCenter);

    // The handlers below keep this guarded pointer, since the recitation can be destroyed while
    // the sheet still exists.
    const QPointer<MushafRecitation> recitation = _recitation;
    if (!shape.available) {
        column->addWidget(controlLabel(QuranMiniPlayer::unavailableTitle, quranStyle(ink, 16, std::nullopt, 600), _content,
                              QStringLiteral("mushaf-player-title")),
            0, Qt::AlignHCenter);
        column->addWidget(controlLabel(QuranMiniPlayer::unavailableSubtitle, quranStyle(dim, 13), _content,
                              QStringLiteral("mushaf-player-reason")),
            0, Qt::AlignHCenter);
    }
    if (shape.withSlider) {
        _slider = new QSlider(Qt::Horizontal, _content);
        _slider->setObjectName(QStringLiteral("mushaf-player-slider"));
        // The handle ends up a circle: the 4px groove plus 5px of negative margin above and below
        // gives a height of 14, equal to the width, with a radius of 7.
        _slider->setStyleSheet(QStringLiteral("QSlider::groove:horizontal{height:4px;background:%1;border-radius:2px;}"
                                              "QSlider::sub-page:horizontal{background:%2;border-radius:2px;}"
                                              "QSlider::handle:horizontal{background:%2;width:14px;margin:-5px 0;border-radius:7px;}")
                .arg(dark ? QStringLiteral("#2A2D2B") : QStringLiteral("#DADFDB"), gold.name()));
        // One drag is three calls in order: beginDrag on press, dragTo for each movement, endDrag
        // with the final value on release. Only the last is a task, so it is started detached.
        connect(_slider, &QSlider::sliderPressed, this, [recitation] {
            if (recitation)
                recitation->beginDrag();
        });
        connect(_slider, &QSlider::sliderMoved, this, [recitation](int value) {
            if (recitation)
                recitation->dragTo(value);
        });
        connect(_slider, &QSlider::sliderReleased, this, [this, recitation] {
            if (recitation && _slider)
                detached(recitation->endDrag(_slider->value()), QStringLiteral("mushaf slider"));
        });
        column->addWidget(_slider);
        auto* times = new QHBoxLayout;
        _position = controlLabel({}, quranStyle(dim, 12), _content, QStringLiteral("mushaf-player-position"));
        _duration = controlLabel({}, quranStyle(dim, 12), _content, QStringLiteral("mushaf-player-duration"));
        times->addWidget(_position);
        times->addStretch(1);
        // The part after the colon is shown, so "2:255" reads "Ayah 255". The stretches on both
        // sides keep the chip between the two times.
        if (shape.verse) {
            QColor fill = gold;
            fill.setAlphaF(0.18);
            auto* ayah = new Chip(QStringLiteral("Ayah ") + shape.verse->section(QLatin1Char(':'), 1), {}, ink, fill, _content);
            ayah->setObjectName(QStringLiteral("mushaf-player-ayah"));
            times->addWidget(ayah);
            times->addStretch(1);
        }
        times->addWidget(_duration);
        column->addLayout(times);
    }

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const int page = shape.page;
    // Makes a click handler with its target page fixed at build time. That works because the page
    // is part of the shape: once it changes, the next refresh rebuilds both arrows with new
    // targets.
    const auto turn = [this](int target) {
        return [this, target] {
            if (_actions.goToPage)
                _actions.goToPage(target);
        };
    };
    const QuranIconButton::Options chevron { .iconColor = ink, .background = Qt::transparent, .size = 48, .iconSize = 28,
        .selected = false, .iconFile = glyphFile("caret-left") };
    // Page numbers grow to the left, as in the pager.
    row->addWidget(new QuranIconButton(QStringLiteral("next"), QStringLiteral("Next page"),
        page < 604 ? std::function<void()>(turn(page + 1)) : std::function<void()>(), chevron, _content));
    row->addStretch(1);
    QColor chipFill = ink;
    chipFill.setAlphaF(0.08);
    // Only the first word of the name fits the chip, so "Reader One" shows as "Reader"; with no
    // reciter chosen it says "Qari".
    auto* chip = new Chip(shape.reciter.isEmpty() ? QStringLiteral("Qari") : shape.reciter.section(QLatin1Char(' '), 0, 0),
        QStringLiteral("microphone"), ink, chipFill, _content);
    chip->setObjectName(QStringLiteral("mushaf-player-reciter"));
    connect(chip, &QAbstractButton::clicked, this, [this] {
        if (_actions.chooseReciter)
            _actions.chooseReciter();
    });
    row->addWidget(chip);
    // Skipping asks only for an audio file, while the slider also waits for a known duration.
    const bool loaded = _recitation && _recitation->audioFile().has_value();
    const QuranIconButton::Options skip { .iconColor = ink, .background = Qt::transparent, .size = 44, .iconSize = 24,
        .selected = false, .iconFile = glyphFile("clock-counter-clockwise") };
    row->addWidget(new QuranIconButton(QStringLiteral("back"), QStringLiteral("Back 10 seconds"),
        loaded ? std::function<void()>([recitation] {
            if (recitation)
                detached(recitation->skipBy(-MushafRecitation::skipMs), QStringLiteral("mushaf back ten"));
        })
               : std::function<void()>(),
        skip, _content));
    // The label has the same 60 by 60 size as the play button it replaces, so the row does not
    // shift when loading starts or ends.
    if (shape.loading) {
        auto* busy = controlLabel(QStringLiteral("…"), quranStyle(ink, 20, std::nullopt, 600), _content);
        busy->setAccessibleName(QStringLiteral("Loading recitation"));
        busy->setFixedSize(60, 60);
        busy->setAlignment(Qt::AlignCenter);
        row->addWidget(busy);
    } else {
        const QuranIconButton::Options disc { .iconColor = Qt::white, .background = palette.colors.primary, .size = 60,
            .iconSize = 28, .selected = false, .iconFile = glyphFile(shape.playing ? "pause" : "play", GlyphStyle::fill) };
        // Icon and spoken name are fixed at build time; a change between playing and paused alters
        // the shape and so produces a new button.
        auto* play = new QuranIconButton(QStringLiteral("play"),
            shape.playing ? QStringLiteral("Pause recitation") : QStringLiteral("Play recitation"),
            shape.available ? std::function<void()>([this] {
                if (_actions.toggleAudio)
                    _actions.toggleAudio();
            })
                            : std::function<void()>(),
            disc, _content);
        play->setObjectName(QStringLiteral("mushaf-player-play"));
        row->addWidget(play);
    }
    QuranIconButton::Options forwardOptions = skip;
    forwardOptions.iconFile = glyphFile("clock-clockwise");
    row->addWidget(new QuranIconButton(QStringLiteral("next"), QStringLiteral("Forward 10 seconds"),
        loaded ? std::function<void()>([recitation] {
            if (recitation)
                detached(recitation->skipBy(MushafRecitation::skipMs), QStringLiteral("mushaf forward ten"));
        })
               : std::function<void()>(),
        forwardOptions, _content));
    row->addStretch(1);
    QuranIconButton::Options previousChevron = chevron;
    previousChevron.iconFile = glyphFile("caret-right");
    row->addWidget(new QuranIconButton(QStringLiteral("back"), QStringLiteral("Previous page"),
        page > 1 ? std::function<void()>(turn(page - 1)) : std::function<void()>(), previousChevron, _content));
    column->addLayout(row);
    layout()->addWidget(_content);
}

void MushafPlayerSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The sheet may have been built before it had a window. If the look now differs from the one
    // used then, the shape differs too and everything is rebuilt in the right colours.
    refresh();
}

void MushafPlayerSheet::paintEvent(QPaintEvent*)
{
    // A frosted panel: near-white in light mode, near-black in dark mode.
    const bool dark = QuranPalette::of(this).isDark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor(0x14, 0x16, 0x15) : QColor(0xFA, 0xFB, 0xFA));
    // The rectangle reaches 24 pixels below the widget, exactly the corner radius, so the lower
    // curves are clipped away: round corners at the top, a straight edge at the bottom.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 24), 24, 24);
}

// ---- reciter sheet ----

QWidget* mushafReciterSheet(const QList<Reciter>& reciters, std::optional<int> selectedId,
    std::function<void(const Reciter&)> choose)
{
    // Created without a parent, so the caller must place it in a window or layout or delete it.
    // The panel is near-black in either look, which is why the texts use the light label colour
    // throughout.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("mushaf-reciter-sheet"));
    content->setAutoFillBackground(true);
    QPalette panel = content->palette();
    panel.setColor(QPalette::Window, nearBlack);
    content->setPalette(panel);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 20);
    column->setSpacing(6);
    QColor dim = QuranPalette::lightLabel();
    dim.setAlphaF(0.6);
    column->addWidget(dragHandle(dim, content), 0, Qt::AlignHCenter);
    column->addWidget(controlLabel(QStringLiteral("Select Reciter"), quranStyle(QuranPalette::lightLabel(), 17, std::nullopt, 600), content));
    if (reciters.isEmpty()) {
        auto* none = controlLabel(QuranMiniPlayer::unavailableSubtitle, quranStyle(QuranPalette::lightLabel(), 14), content);
        none->setObjectName(QStringLiteral("reciter-sheet-empty"));
        none->setWordWrap(true);
        column->addWidget(none);
    }
    for (const Reciter& reciter : reciters) {
        // With no selected id no row is marked.
        const bool selected = selectedId && *selectedId == reciter.id;
        // The callback and the reciter are captured by value because a tap comes long after the
        // list passed in may be gone. The callback is not checked, so it must be set.
        auto* rowArea = new QuranTapArea([choose, reciter] { choose(reciter); }, content);
        rowArea->setObjectName(QStringLiteral("mushaf-reciter-%1").arg(reciter.id));
        rowArea->setAccessibleName(reciter.name);
        rowArea->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(rowArea);
        row->setContentsMargins(4, 8, 4, 8);
        row->setSpacing(12);
        auto* icon = new QuranIconButton(QStringLiteral("headphones"), reciter.name, {},
            { .iconColor = selected ? gold : dim, .background = Qt::transparent, .size = 32, .iconSize = 20, .selected = false,
                .iconFile = glyphFile("microphone") },
            rowArea);
        // The icon is a button too and would swallow clicks on it; letting the mouse through hands
        // them to the row's tap area.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(controlLabel(reciter.name,
            quranStyle(selected ? gold : QuranPalette::lightLabel(), 14, std::nullopt, selected ? 600 : 500), rowArea));
        texts->addWidget(controlLabel(reciter.style, quranStyle(dim, 11), rowArea));
        row->addLayout(texts, 1);
        if (selected)
            row->addWidget(new QuranIcon(QStringLiteral("check"), 18, gold, rowArea));
        column->addWidget(rowArea);
    }
    // Takes up the spare height so that a short list stays at the top.
    column->addStretch(1);
    return content;
}

// ---- start-ayah prompt ----

MushafStartAyahPrompt::MushafStartAyahPrompt(std::function<void()> cancel, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mushaf-start-ayah-prompt"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(10);
    auto* icon = new QuranIconButton(QStringLiteral("play"), text, {},
        { .iconColor = gold, .background = Qt::transparent, .size = 24, .iconSize = 20, .selected = false,
            .iconFile = glyphFile("hand-tap") },
        this);
    // The hand icon is decoration: it has no action and lets mouse events through.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    row->addWidget(controlLabel(text, quranStyle(QuranPalette::lightLabel(), 13, std::nullopt, 500), this));
    QColor fill = QuranPalette::lightLabel();
    fill.setAlphaF(0.14);
    auto* chip = new Chip(QStringLiteral("Cancel"), {}, QuranPalette::lightLabel(), fill, this);
    chip->setObjectName(QStringLiteral("mushaf-start-ayah-cancel"));
    // The callback is copied into the handler and may be empty, in which case the chip does
    // nothing.
    connect(chip, &QAbstractButton::clicked, this, [cancel] {
        if (cancel)
            cancel();
    });
    row->addWidget(chip);
}

void MushafStartAyahPrompt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // An alpha of 235 out of 255, about 92 percent, lets a little of the page show through.
    painter.setBrush(QColor(0x1A, 0x1D, 0x1C, 235));
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}
