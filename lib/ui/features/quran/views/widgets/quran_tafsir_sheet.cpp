/*
 * Shows the commentary of one ayah in a draggable sheet and lets the reader step through a list of
 * ayahs or change the source. Stepping, choosing a source and retrying all lead to reload(), which
 * sets the body state, starts a fetch and rebuilds the whole content. When the answer arrives,
 * _fetch() stores it and rebuilds again, unless a newer reload or the closing of the sheet has
 * overtaken it. A generation counter shared by the two decides that. The functions at the end
 * create the sheet in one of its two looks and wait until it closes.
 */
#include "ui/features/quran/views/widgets/quran_tafsir_sheet.h"

#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/not_set_up_notice.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The colour is set through the WindowText role of the label's own palette, so it applies to this
// label without a style sheet.
QLabel* tafsirLabel(const QString& text, const TextStyle& style, QWidget* parent, bool wrap = true)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // pack and remote text is never markup
    label->setText(text);
    label->setWordWrap(wrap);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

// A rounded, tinted box around one child.
class TafsirTintBox final : public QWidget {
public:
    TafsirTintBox(QColor fill, QColor outline, double radius, QWidget* parent)
        : QWidget(parent)
        , _fill(fill)
        , _outline(outline)
        , _radius(radius)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->setSpacing(6);
    }
    // The cast holds because the constructor installs a QVBoxLayout; giving the box another kind
    // of layout would break it.
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // An invalid colour, as a default QColor() is, means no outline.
        painter.setPen(_outline.isValid() ? QPen(_outline, 1) : Qt::NoPen);
        painter.setBrush(_fill);
        // A one pixel pen is centred on the path, so the half pixel inset keeps the whole stroke
        // inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
    }

private:
    QColor _fill;
    QColor _outline;
    double _radius;
};

// Replaces the alpha and does not multiply it: a half transparent colour faded to 0.08 ends at
// 0.08, not 0.04.
QColor tafsirFaded(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The picker of the nine sources; answers the chosen id, none when dismissed.
QCoro::Task<std::optional<int>> pickTafsirSource(QWidget* context, int currentId, QuranPalette palette)
{
    auto* list = new QWidget;
    list->setAutoFillBackground(true);
    QPalette background = list->palette();
    background.setColor(QPalette::Window, palette.colors.backgroundCard);
    list->setPalette(background);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(0);
    column->addWidget(new SheetDragHandle({ 42, 4 }, palette.border(), 12, list));
    column->addWidget(tafsirLabel(QStringLiteral("Select Tafsir"), quranStyle(palette.colors.textPrimary, 16, 24, 700), list));
    for (const QuranTafsirSource& source : quranTafsirSources()) {
        const bool current = source.id == currentId;
        auto* row = new QPushButton(list);
        row->setFlat(true);
        row->setAccessibleName(source.name);
        row->setCheckable(true);
        row->setChecked(current);
        row->setMinimumHeight(52);
        auto* texts = new QHBoxLayout(row);
        auto* labels = new QVBoxLayout;
        labels->setSpacing(0);
        // Names stay on one line, and the current source stands out by accent colour and heavier
        // weight as well as by the check icon.
        labels->addWidget(tafsirLabel(source.name,
            quranStyle(current ? palette.accentInk() : palette.colors.textPrimary, 14, 20, current ? 600 : 400), row, false));
        labels->addWidget(tafsirLabel(source.language, quranStyle(palette.colors.textTertiary, 11, 16), row, false));
        texts->addLayout(labels, 1);
        if (current)
            texts->addWidget(new QuranIcon(QStringLiteral("check"), 20, palette.accentInk(), row));
        // Copied so that the click handler does not hold a reference to the loop's element.
        const int id = source.id;
        // The navigator is looked up at the moment of the click. The id passed to pop() is what
        // the awaited sheet below answers with.
        QObject::connect(row, &QPushButton::clicked, list, [list, id] {
            if (Navigator* navigator = Navigator::of(list))
                navigator->pop(id);
        });
        column->addWidget(row);
    }
    const QVariant answer = co_await showCappedSheet(context, list, 0.9);
    // Dismissal has to be told apart here, because toInt() on an invalid variant gives 0, which
    // would pass for a chosen id.
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toInt();
}

} // namespace

// The index is clamped into the list: with three verses, 7 becomes 2 and -1 becomes 0. An empty
// list also gives 0, which is no valid position, so code that calls shownVerse() must check for
// emptiness first. The source id is taken from the looked-up source, so the sheet holds the id of
// the source it really uses.
QuranTafsirSheet::QuranTafsirSheet(Look look, std::shared_ptr<QuranTafsirService> service, QList<QuranVerse> verses,
    int index, NoteLookup noteFor, QuranPalette palette, int sourceId, QWidget* parent)
    : DraggableSheet(look == Look::shared ? SheetExtent { 0.78, 0.45, 0.95 } : SheetExtent { 0.75, 0.40, 0.95 }, parent)
    , _look(look)
    , _service(std::move(service))
    , _verses(std::move(verses))
    , _index(std::clamp(index, 0, std::max(0, int(_verses.size()) - 1)))
    , _noteFor(std::move(noteFor))
    , _palette(palette)
    , _sourceId(quranTafsirSourceById(sourceId).id)
{
    setAccessibleName(QStringLiteral("Tafsir"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // Needs _column to exist, since reload() ends in a rebuild that fills it. The first fetch
    // therefore starts during construction.
    reload();
}

QColor QuranTafsirSheet::_accent() const { return _palette.accentInk(); }

void QuranTafsirSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor fill = _look == Look::shared ? _palette.colors.background
                                              : (_palette.isDark ? QColor(0x0D, 0x0D, 0x0D) : QColor(Qt::white));
    painter.setBrush(fill);
    const double radius = _look == Look::shared ? 26 : 24;
    // The shape is drawn one radius taller than the widget, so its lower corners fall outside and
    // are clipped: the top is rounded and the bottom edge straight.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, radius), radius, radius);
}

void QuranTafsirSheet::showPrevious()
{
    // At the first ayah this does nothing, so neither a fetch nor a rebuild is triggered.
    if (_index <= 0)
        return;
    --_index;
    reload();
}

void QuranTafsirSheet::showNext()
{
    // Written with an addition so that an empty list stops here too: 0 + 1 >= 0.
    if (_index + 1 >= _verses.size())
        return;
    ++_index;
    reload();
}

// Listeners hear the looked-up id before the new fetch starts. Picking the current source again is
// not filtered out: it emits and fetches once more.
void QuranTafsirSheet::setSourceId(int id)
{
    _sourceId = quranTafsirSourceById(id).id;
    emit sourceChanged(_sourceId);
    reload();
}

void QuranTafsirSheet::reload()
{
    // Taken before anything else, even when no fetch follows, so that an answer still under way
    // can no longer match. If fetch 4 is pending when the reader steps on, the counter becomes 5
    // and the late answer to 4 is dropped.
    const quint64 generation = ++_generation;
    // Keeps commentary() from returning the previous ayah's text while the new one is awaited.
    _commentary.clear();
    if (_verses.isEmpty() || !_service || !_service->isSetUp()) {
        // Nothing is asked of any service that has no address here.
        _state = TafsirBodyState::notSetUp;
    } else {
        // Set before the fetch because a QCoro task runs at once up to its first suspension. Were
        // the answer to come without suspending, setting the state afterwards would overwrite it.
        _state = TafsirBodyState::waiting;
        detached(_fetch(generation, shownVerse().verseKey, source()), QStringLiteral("tafsir"));
    }
    // Shows the spinner or the not set up sentence right away, without waiting for the fetch.
    _rebuild();
}

// Key and source are passed by value because they must outlive the suspension, during which the
// sheet may move to another ayah.
QCoro::Task<> QuranTafsirSheet::_fetch(quint64 generation, QString verseKey, QuranTafsirSource source)
{
    // The sheet can be destroyed while the fetch is suspended. The pointer then turns null, and it
    // has to be tested before any member is touched, _generation included.
    QPointer<QuranTafsirSheet> self(this);
    // The local copy keeps the service alive until the fetch ends, even if the sheet goes first.
    std::shared_ptr<QuranTafsirService> service = _service;
    TafsirBodyState state = TafsirBodyState::loaded;
    QString text;
    try {
        // Whatever exception comes out of the service ends as the failed state, so none escapes
        // into the detached task.
        text = co_await service->fetch(verseKey, source);
    } catch (...) {
        state = TafsirBodyState::failed;
    }
    // A newer verse or source, or a closed sheet, makes this answer stale.
    if (!self || generation != _generation)
        co_return;
    // The verse reader's look has no separate failure view: the message takes the place of the
    // commentary. For that look bodyState() then reports loaded, and commentary() returns the
    // message.
    if (_look == Look::verseReader && state == TafsirBodyState::failed) {
        state = TafsirBodyState::loaded;
        text = readerFailedText;
    }
    _state = state;
    _commentary = text;
    _rebuild();
}

// Discards the header, body and footer and creates them again from the current members, so no
// widget needs updating in place. Pointers to child widgets must not be kept across a call.
void QuranTafsirSheet::_rebuild()
{
    const int scroll = _scroll ? _scroll->verticalScrollBar()->value() : 0;
    while (QLayoutItem* item = _column->takeAt(0)) {
        // Deletion is deferred because the rebuild often runs inside the click of a button it is
        // removing, such as next or retry; deleting that at once would destroy the sender during
        // its own signal. Spacing items have no widget.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        // takeAt() hands the layout item over to the caller, and deleting it does not delete the
        // widget.
        delete item;
    }
    _column->addWidget(new SheetDragHandle(
        { _look == Look::shared ? 42 : 40, 4 }, _look == Look::shared ? _palette.border() : QColor(Qt::gray), 12, this));
    _column->addSpacing(_look == Look::shared ? 0 : 12);
    _column->addWidget(_header());
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, _palette.border());
    divider->setPalette(dividerPalette);
    _column->addWidget(divider);
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    // Lets the body follow the viewport's width, so that the wrapped labels break their lines anew
    // when the sheet is resized.
    _scroll->setWidgetResizable(true);
    _scroll->viewport()->setAutoFillBackground(false);
    // The body is created without a parent; the scroll area takes ownership of it here.
    _scroll->setWidget(_body());
    _scroll->verticalScrollBar()->setValue(scroll);
    // Only the scroll area stretches, so header and footer keep their height while the sheet is
    // dragged.
    _column->addWidget(_scroll, 1);
    _column->addWidget(_footer());
}

QWidget* QuranTafsirSheet::_header()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 8, 12, 12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(tafsirLabel(QStringLiteral("Tafsir"), quranStyle(_palette.colors.textPrimary, 18, 27, _look == Look::shared ? 600 : 700), header));
    const QString key = _verses.isEmpty() ? QString() : shownVerse().verseKey;
    titles->addWidget(tafsirLabel(key, quranStyle(_accent(), _look == Look::shared ? 10 : 12, std::nullopt, 500), header));
    row->addLayout(titles, 1);
    auto* picker = new QPushButton(source().name, header);
    picker->setObjectName(QStringLiteral("tafsir-source"));
    picker->setFlat(true);
    picker->setAccessibleName(QStringLiteral("Tafsir source: ") + source().name);
    picker->setFont(quranStyle(_accent(), 12, 18, 600).font());
    QPalette pickerPalette = picker->palette();
    pickerPalette.setColor(QPalette::ButtonText, _accent());
    // The call above sets the colour for all groups, so the disabled one has to follow it or it
    // would be overwritten.
    pickerPalette.setColor(QPalette::Disabled, QPalette::ButtonText, _palette.colors.textSecondary);
    picker->setPalette(pickerPalette);
    // Every commentary comes from the tafsir service: without it there is nothing to choose between.
    if (!_service || !_service->isSetUp()) {
        picker->setEnabled(false);
        picker->setToolTip(QuranTafsirService::notSetUpMessage);
    }
    // A click handler cannot await, so the picker runs as a detached task.
    connect(picker, &QPushButton::clicked, this, [this] { detached(chooseSource(), QStringLiteral("tafsir source picker")); });
    row->addWidget(picker);
    return header;
}

QWidget* QuranTafsirSheet::_body()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(16);
    // Has to return before shownVerse(), which may not be called on an empty list.
    if (_verses.isEmpty()) {
        column->addWidget(tafsirLabel(NotSetUp::sentence(QStringLiteral("Tafsir")), quranStyle(_palette.colors.textSecondary, 14), body));
        column->addStretch(1);
        return body;
    }
    const QuranVerse& verse = shownVerse();
    const bool shared = _look == Look::shared;

    auto* arabicBox = new TafsirTintBox(shared ? _palette.tint() : tafsirFaded(_accent(), 0.08), QColor(), shared ? 16 : 16, body);
    auto* arabic = tafsirLabel(verse.arabicText(), TextStyle { AppFonts::tanzilHafs, 22, 400, 2.2, std::nullopt, _palette.colors.textPrimary }, arabicBox);
    arabic->setObjectName(QStringLiteral("tafsir-arabic"));
    arabic->setLayoutDirection(Qt::RightToLeft);
    // In a right to left label Qt mirrors AlignRight to the left; AlignAbsolute prevents that.
    arabic->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    arabicBox->column()->addWidget(arabic);
    column->addWidget(arabicBox);

    TextStyle translationStyle = quranStyle(_palette.colors.textSecondary, 14, 14 * 1.7, 400);
    auto* translation = tafsirLabel(verse.translation.value_or(QStringLiteral("Translation not available")), translationStyle, body);
    translation->setObjectName(QStringLiteral("tafsir-translation"));
    if (!shared) {
        QFont italic = translation->font();
        italic.setItalic(true);
        translation->setFont(italic);
    }
    column->addWidget(translation);

    // The connection note only where a connection is what the tafsir waits on.
    if (shared && _state != TafsirBodyState::notSetUp) {
        auto* noteRow = new QHBoxLayout;
        noteRow->addWidget(new QuranIcon(QStringLiteral("leaf"), 16, _palette.colors.textTertiary, body));
        noteRow->addWidget(tafsirLabel(QStringLiteral("Tafsir requires an internet connection"), quranStyle(_palette.colors.textTertiary, 12), body), 1);
        column->addLayout(noteRow);
    } else if (!shared) {
        column->addWidget(new QuranPill(source().name, _accent(), tafsirFaded(_accent(), 0.1), body), 0, Qt::AlignLeft);
    }

    switch (_state) {
    case TafsirBodyState::notSetUp:
        column->addWidget(tafsirLabel(NotSetUp::sentence(QStringLiteral("Tafsir")), quranStyle(_palette.colors.textSecondary, 14), body));
        break;
    case TafsirBodyState::waiting: {
        auto* spinner = new DesktopSpinner(_accent(), body);
        spinner->setFixedSize(28, 28);
        spinner->setAccessibleName(QStringLiteral("Loading tafsir"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        break;
    }
    case TafsirBodyState::failed: {
        auto* failed = tafsirLabel(shared ? failedText : QStringLiteral("Could not load tafsir"), quranStyle(_palette.colors.textSecondary, 14), body);
        failed->setAlignment(Qt::AlignHCenter);
        column->addWidget(failed);
        // Retrying calls reload() with the same ayah and source, under a new generation.
        if (shared) {
            auto* retry = new QPushButton(QStringLiteral("Try again"), body);
            retry->setFlat(true);
            retry->setIcon(QIcon(QPixmap::fromImage(GlyphIcon::tintedFile(
                GlyphIcon::assetPath(Glyph::named(QStringLiteral("arrow-clockwise")), GlyphStyle::regular), 16, _accent()))));
            connect(retry, &QPushButton::clicked, this, &QuranTafsirSheet::reload);
            column->addWidget(retry, 0, Qt::AlignHCenter);
        }
        break;
    }
    case TafsirBodyState::loaded: {
        // In the verse reader's look this can also be the failure message that _fetch() put in
        // place of the commentary.
        auto* text = tafsirLabel(_commentary, quranStyle(_palette.colors.textPrimary, 15, 15 * 1.8, 400), body);
        text->setObjectName(QStringLiteral("tafsir-text"));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(text);
        break;
    }
    }

    // The note is looked up on every rebuild, so a changed note appears with the next one. A
    // missing lookup and an empty note both leave the box out.
    const QString note = _noteFor ? _noteFor(verse.verseKey) : QString();
    if (!note.isEmpty()) {
        // The shared look passes an invalid outline colour, which the box draws as no outline; the
        // other look gets a faint accent line.
        auto* box = new TafsirTintBox(shared ? _palette.tint() : tafsirFaded(_accent(), 0.08), shared ? QColor() : tafsirFaded(_accent(), 0.2), 12, body);
        box->setObjectName(QStringLiteral("tafsir-note"));
        box->column()->addWidget(tafsirLabel(shared ? QStringLiteral("MY NOTE") : QStringLiteral("My Note"),
            quranStyle(_accent(), shared ? 11 : 13, std::nullopt, 600), box));
        box->column()->addWidget(tafsirLabel(note, quranStyle(_palette.colors.textPrimary, 14, 21, 400), box));
        column->addWidget(box);
    }
    // Takes up the spare height, so short content stays at the top of the viewport.
    column->addStretch(1);
    return body;
}

QWidget* QuranTafsirSheet::_footer()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(12, 8, 12, 8);
    // With five verses and index 4 only previous is offered. An empty list offers neither, since 0
    // > 0 and 1 < 0 both fail. At an end the button is given an empty function.
    const bool hasPrevious = _index > 0;
    const bool hasNext = _index + 1 < _verses.size();
    row->addWidget(new QuranIconButton(QStringLiteral("back"), QStringLiteral("Previous ayah"),
        hasPrevious ? std::function<void()>([this] { showPrevious(); }) : std::function<void()>(), { .size = 40 }, footer));
    // The index counts from 0 and the label from 1, so index 2 of seven verses reads "3 of 7"; an
    // empty list reads "0 of 0".
    const QString place = _look == Look::shared
        ? QStringLiteral("%1 of %2").arg(_verses.isEmpty() ? 0 : _index + 1).arg(_verses.size())
        : (_verses.isEmpty() ? QString() : shownVerse().verseKey);
    auto* label = tafsirLabel(place,
        _look == Look::shared ? quranStyle(_palette.colors.textSecondary, 11) : quranStyle(_accent(), 14, std::nullopt, 600), footer, false);
    label->setObjectName(QStringLiteral("tafsir-place"));
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label, 1);
    row->addWidget(new QuranIconButton(QStringLiteral("next"), QStringLiteral("Next ayah"),
        hasNext ? std::function<void()>([this] { showNext(); }) : std::function<void()>(), { .size = 40 }, footer));
    return footer;
}

QCoro::Task<> QuranTafsirSheet::chooseSource()
{
    // The sheet may be gone by the time the picker answers, so it is checked before the choice is
    // applied. Dismissing the picker changes nothing and fetches nothing.
    QPointer<QuranTafsirSheet> self(this);
    const std::optional<int> chosen = co_await pickTafsirSource(this, _sourceId, _palette);
    if (self && chosen)
        setSourceId(*chosen);
}

QCoro::Task<> showQuranTafsirSheet(QWidget* context, QuranTafsirSheet::NoteLookup noteFor, QuranPalette palette,
    std::shared_ptr<QuranTafsirService> service, QuranVerse verse, QList<QuranVerse> verses)
{
    int index = 0;
    // Verses are matched by key, and the first match wins if a key occurs twice. The search has to
    // come before the list is moved into the sheet below.
    for (int i = 0; i < verses.size(); ++i)
        if (verses[i].verseKey == verse.verseKey) {
            index = i;
            break;
        }
    // This sheet starts on the first source each time; a choice made in it is not carried over to
    // the next one.
    auto* sheet = new QuranTafsirSheet(QuranTafsirSheet::Look::shared, std::move(service), std::move(verses), index,
        std::move(noteFor), palette, quranTafsirSources().first().id);
    co_await DraggableSheet::show(context, sheet);
}

QCoro::Task<> showQuranTafsirReaderSheet(QWidget* context, QList<QuranVerse> verses, int index,
    QuranTafsirSheet::NoteLookup noteFor, QuranPalette palette, std::shared_ptr<QuranTafsirService> service,
    std::shared_ptr<int> sourceId)
{
    // Without a shared id the sheet starts on the first source, and a later choice is not stored.
    auto* sheet = new QuranTafsirSheet(QuranTafsirSheet::Look::verseReader, std::move(service), std::move(verses), index,
        std::move(noteFor), palette, sourceId ? *sourceId : quranTafsirSources().first().id);
    // The screen keeps the chosen source for its next sheet.
    QObject::connect(sheet, &QuranTafsirSheet::sourceChanged, sheet, [sourceId](int id) {
        if (sourceId)
            *sourceId = id;
    });
    co_await DraggableSheet::show(context, sheet);
}
