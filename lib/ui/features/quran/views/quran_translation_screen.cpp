/*
 * Runs the verse-by-verse reader: it loads a surah, shows one ayah at a time and counts the
 * reading in a QuranReadingViewModel. The focus view's actions call coroutines here, which change
 * the index, the verses or the audio and then call _rebuild to turn the members into a view state.
 * The screen can be destroyed during a co_await, so a QPointer is tested before members are used
 * again. The flags _loading, _moving, _finishing, _covered and _clockLent keep operations and the
 * session clock apart. Full-screen pages go through _cover, and loaded audio is matched by
 * chapter.
 */
#include "ui/features/quran/views/quran_translation_screen.h"

#include "app/service_locator.h"
#include "data/repositories/bookmark_repository.h"
#include "data/repositories/quran_reading_repository.h"
#include "data/repositories/quran_repository.h"
#include "data/services/app_log.h"
#include "data/services/quran_audio_player.h"
#include "data/services/quran_ayah_clip.h"
#include "data/services/quran_tafsir_service.h"
#include "data/services/share_sheet.h"
#include "engine/app_clock.h"
#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "platform/audio/media_backend.h"
#include "platform/preferences/preferences.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/app_sheet.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/arabic_ink_room.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/core/widgets/front_watch.h"
#include "ui/core/widgets/glyph_icon.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/core/widgets/page_layout.h"
#include "ui/core/widgets/sliding_segmented_control.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/content/views/library_kit.h"
#include "ui/features/quran/view_models/quran_reading_view_model.h"
#include "ui/features/quran/views/mushaf/mushaf_player_controls.h"
#include "ui/features/quran/views/mushaf/mushaf_screen.h"
#include "ui/features/quran/views/quran_full_audio_player_screen.h"
#include "ui/features/quran/views/quran_navigation.h"
#include "ui/features/quran/views/quran_session_complete_screen.h"
#include "ui/features/quran/views/quran_session_texts.h"
#include "ui/features/quran/views/widgets/quran_ayah_tools.h"
#include "ui/features/quran/views/widgets/quran_focus_view.h"
#include "ui/features/quran/views/widgets/quran_goal_dialog.h"
#include "ui/features/quran/views/widgets/quran_kit.h"
#include "ui/features/quran/views/widgets/quran_progress_widgets.h"
#include "ui/features/quran/views/widgets/quran_tafsir_sheet.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kModeKey = QStringLiteral("quran_reading_mode");
const QString kFontKey = QStringLiteral("quran_arabic_font_size");
const QString kWordsKey = QStringLiteral("quran_wbw_enabled");
const QString kTranslationIdKey = QStringLiteral("quran_translation_id");
const QString kTranslationNameKey = QStringLiteral("quran_translation_name");
const QString kTranslationLanguageKey = QStringLiteral("quran_translation_language");
// Wanted when no choice is stored. If the fetched list lacks this id, _loadReciters takes the
// first reciter instead.
constexpr int kDefaultReciterId = 7;

// A plain text row that answers a value when tapped (sheets of the reader).
QPushButton* readerSheetRow(const QString& text, QWidget* parent)
{
    auto* row = new QPushButton(text, parent);
    row->setFlat(true);
    row->setMinimumHeight(44);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("text-align:left; padding:0 8px;"));
    return row;
}

// Hands the result to the coroutine that awaits the sheet. The default is an invalid QVariant,
// which the callers take as nothing chosen; outside a navigator the call does nothing.
void closeSheet(QWidget* content, const QVariant& result = {})
{
    if (Navigator* navigator = Navigator::of(content))
        navigator->maybePop(result);
}

void paintRowPress(QPainter& painter, QAbstractButton* row, const QuranPalette& palette)
{
    // Hovering is drawn like pressing. The rows set WA_Hover so that Qt repaints them when the
    // pointer enters or leaves.
    if (row->isDown() || row->underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.tint());
        painter.drawRoundedRect(QRectF(row->rect()), 14, 14);
    }
}

// A collection of the "Save to Collection" sheet: its icon in the accent colour and its name.
class CollectionRow final : public QAbstractButton {
public:
    CollectionRow(const BookmarkCategory& category, const QuranPalette& palette, QColor accent, QWidget* parent)
        : QAbstractButton(parent)
        , _glyph(LibraryKit::folderGlyph(category.iconCodePoint))
        , _palette(palette)
        , _accent(accent)
    {
        setObjectName(QStringLiteral("quran-collection-row"));
        setText(category.name);
        setAccessibleName(category.name);
        setFixedHeight(52);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setProperty("glyph", _glyph);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRowPress(painter, this, _palette);
        QColor well = _accent;
        well.setAlphaF(0.12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(well);
        // The badge spans x 8 to 44 and the name starts at 58, a gap of 14. The icon is 20 wide,
        // hence the offset of 10 from the centre.
        const QRectF badge(8, (height() - 36) / 2.0, 36, 36);
        painter.drawRoundedRect(badge, 10, 10);
        const QImage icon = GlyphIcon::tinted(Glyph::named(_glyph), GlyphStyle::fill, 20, _accent, devicePixelRatioF());
        painter.drawImage(badge.center() - QPointF(10, 10), icon);
        const TextStyle style = quranStyle(_palette.colors.textPrimary, 15, 22);
        painter.setFont(style.font());
        painter.setPen(style.color);
        painter.drawText(rect().adjusted(58, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft,
            fontMetrics().elidedText(text(), Qt::ElideRight, width() - 70));
    }

private:
    QString _glyph;
    QuranPalette _palette;
    QColor _accent;
};

// An entry of the translation picker: the language badge, the name over
// "language • author", and a check on the translation in use.
class TranslationRow final : public QAbstractButton {
public:
    TranslationRow(const QuranTranslationEntry& entry, bool selected, bool available, const QuranPalette& palette, QColor accent,
        QWidget* parent)
        : QAbstractButton(parent)
        , _entry(entry)
        , _selected(selected)
        , _available(available)
        , _palette(palette)
        , _accent(accent)
    {
        setObjectName(QStringLiteral("quran-translation-row"));
        setProperty("translationId", entry.id);
        setText(entry.name);
        setAccessibleName(entry.name);
        setAccessibleDescription(subtitle());
        setFixedHeight(64);
        // A disabled row sends no clicked signal, so a translation that cannot be loaded cannot be
        // chosen. The subtitle gives the reason.
        setEnabled(available);
        setCursor(available ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setAttribute(Qt::WA_Hover);
    }
    bool isSelectedEntry() const { return _selected; }
    QString subtitle() const
    {
        const QString line = _entry.language + QStringLiteral(" • ") + _entry.author;
        return _available ? line : line + QStringLiteral(" • ") + QuranTranslationScreen::translationNotSetUpText;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRowPress(painter, this, _palette);
        const QColor neutral = _palette.colors.textSecondary;
        QColor badgeFill = _selected ? _accent : _palette.colors.textPrimary;
        badgeFill.setAlphaF(_selected ? 0.15 : 0.07);
        const QRectF badge(8, (height() - 40) / 2.0, 48, 40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badgeFill);
        painter.drawRoundedRect(badge, 12, 12);
        const TextStyle badgeStyle = quranStyle(_selected ? _accent : neutral, 12, 18, 700);
        painter.setFont(badgeStyle.font());
        painter.setPen(badgeStyle.color);
        painter.drawText(badge, Qt::AlignCenter, quranTranslationBadge(_entry.language));
        // The check starts 34 from the right edge, so 44 leaves a gap of 10 between it and the
        // texts.
        const int right = _selected ? 44 : 12;
        // One rectangle of 64 - 20 = 44 high serves both lines: the name is aligned to its top,
        // the subtitle to its bottom.
        const QRect texts = rect().adjusted(68, 10, -right, -10);
        const QColor titleInk = _selected ? _accent : (_available ? _palette.colors.textPrimary : neutral);
        const TextStyle title = quranStyle(titleInk, 15, 22, _selected ? 600 : 500);
        painter.setFont(title.font());
        painter.setPen(title.color);
        painter.drawText(texts, Qt::AlignTop | Qt::AlignLeft, QFontMetrics(title.font()).elidedText(text(), Qt::ElideRight, texts.width()));
        const TextStyle sub = quranStyle(neutral, 12, 18, 400);
        painter.setFont(sub.font());
        painter.setPen(sub.color);
        painter.drawText(texts, Qt::AlignBottom | Qt::AlignLeft, QFontMetrics(sub.font()).elidedText(subtitle(), Qt::ElideRight, texts.width()));
        if (_selected) {
            const QImage check = GlyphIcon::tinted(Glyph::named(QStringLiteral("check-circle")), GlyphStyle::fill, 22, _accent, devicePixelRatioF());
            painter.drawImage(QPointF(width() - 34, (height() - 22) / 2.0), check);
        }
    }

private:
    QuranTranslationEntry _entry;
    bool _selected;
    bool _available;
    QuranPalette _palette;
    QColor _accent;
};

} // namespace

// Collects what the screen needs so that the main constructor can also be given other services.
// The translation service is made new here, while the repositories, the tafsir service and the
// recitation player come from the registry.
QuranTranslationScreen::Services QuranTranslationScreen::Services::fromRegistry()
{
    Services services;
    services.quran = sl.get<QuranRepository>();
    services.reading = sl.get<QuranReadingRepository>();
    services.bookmarks = sl.get<BookmarkRepository>();
    services.tafsir = sl.get<QuranTafsirService>();
    services.translations = std::make_shared<QuranTranslationService>(QuranServiceSettings::current());
    services.player = sl.get<QuranAudioPlayer>();
    services.wordAudioUrl = QuranServiceSettings::current().wordAudioUrl;
    // A player only where a word could be heard: each one loads the media backend.
    if (!services.wordAudioUrl.isEmpty())
        services.wordPlayer = MediaBackend::createPlayer();
    return services;
}

QuranTranslationScreen::ReadingPrefs QuranTranslationScreen::ReadingPrefs::read()
{
    const ::Preferences& store = ::Preferences::instance();
    ReadingPrefs prefs;
    prefs.translationMode = store.getBool(kModeKey, true);
    // Bounds a stored size to the same 16 to 40 that setArabicFontSize allows, so a value from
    // elsewhere cannot break the layout.
    prefs.arabicFontSize = std::clamp(store.getDouble(kFontKey, 32.0), 16.0, 40.0);
    prefs.wordByWord = store.getBool(kWordsKey, true);
    // Without a stored choice the id, name and language all describe the pack's translation. The
    // three must stay together, because the name and language are shown without a look into the
    // catalogue.
    prefs.translation.id = int(store.getInt(kTranslationIdKey, packQuranTranslation().id));
    prefs.translation.name = store.getString(kTranslationNameKey, packQuranTranslation().name);
    prefs.translation.language = store.getString(kTranslationLanguageKey, packQuranTranslation().language);
    return prefs;
}

// Delegates to the constructor below, which does all the set-up.
QuranTranslationScreen::QuranTranslationScreen(QString surahName, int chapter, int ayah, QWidget* parent)
    : QuranTranslationScreen(std::move(surahName), chapter, ayah, Services::fromRegistry(), parent)
{
}

QuranTranslationScreen::QuranTranslationScreen(QString surahName, int chapter, int ayah, Services services, QWidget* parent)
    : QWidget(parent)
    , _services(std::move(services))
    , _reading(new QuranReadingViewModel(_services.reading, {}, this))
    , _surahName(std::move(surahName))
    , _chapter(chapter)
    , _requestedAyah(ayah)
    , _clip(new QuranAyahClip(_services.player.get(), this))
    , _column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("QuranTranslationScreen"));
    _column->setContentsMargins(0, 0, 0, 0);
    connect(_reading, &QuranReadingViewModel::changed, this, [this] {
        if (_shown)
            _rebuild();
    });
    // Each change of the screen's being in front goes to _updateClock, which decides afresh
    // whether reading time runs.
    _front = std::make_unique<FrontWatch>(this, [this] { _updateClock(); });
    connect(_services.player.get(), &QuranAudioPlayer::playerStateChanged, this, [this](AudioPlayerState state) {
        // Reports that leave the playing flag as it was cause no rebuild.
        if (state.playing != _isPlaying) {
            _isPlaying = state.playing;
            if (_shown)
                _rebuild();
        }
    });
    connect(_services.player.get(), &QuranAudioPlayer::positionChangedMs, this, [this](qint64 position) {
        // Continuous recitation takes the reader to the recited ayah wherever it
        // goes (on to the next, or where a seek took it), counting the ayah it leaves.
        if (!_isPlaying || _clip->isActive() || _covered || _moving || _finishing || _loading || _verses.isEmpty())
            return;
        // A position between words, or one still inside the ayah shown, needs no move, so ordinary
        // progress through an ayah ends here.
        const std::optional<ActiveWordInfo> word = _services.player->getActiveWordInfo(position);
        const std::optional<QuranVerse> verse = currentVerse();
        if (!word || !verse || word->verseKey == verse->verseKey)
            return;
        for (int i = 0; i < _verses.size(); ++i) {
            if (_verses[i].verseKey == word->verseKey) {
                // Taken before the index moves: read() needs the key of the ayah being left
                // together with the position being entered.
                const QString left = verse->verseKey;
                _currentIndex = i;
                detached(_reading->read(left, _position(_verses[i], _surahName)), QStringLiteral("recited ayah"));
                if (_wordSheetRefresh)
                    _wordSheetRefresh();
                _rebuild();
                break;
            }
        }
    });
    // Read before _start, because fetchData uses the stored translation to decide whether another
    // text must be fetched.
    _prefs = ReadingPrefs::read();
    // The three loads run side by side and may finish in any order, so none of them may count on
    // the result of another.
    detached(_start(), QStringLiteral("verse reader start"));
    detached(_fetchCatalog(), QStringLiteral("translation catalogue"));
    detached(_loadNotes(), QStringLiteral("verse reader notes"));
}

// Ends the view model and both players by hand. Coroutines still waiting find their QPointer null
// afterwards and leave without touching the screen.
QuranTranslationScreen::~QuranTranslationScreen()
{
    _reading->dispose();
    _services.player->dispose();
    if (_services.wordPlayer)
        _services.wordPlayer->stop();
}

std::optional<QuranVerse> QuranTranslationScreen::currentVerse() const
{
    if (_verses.isEmpty())
        return std::nullopt;
    // The clamp keeps an index left over from a longer list within the present one.
    return _verses.at(std::clamp(_currentIndex, 0, int(_verses.size()) - 1));
}

bool QuranTranslationScreen::isRecitationAvailable() const
{
    // Both halves matter to _ensureAudio, which reads _selectedReciter without a further check
    // once this has answered true.
    return _services.quran->settings().hasRecitationSource() && _selectedReciter.has_value();
}

QuranReadingPosition QuranTranslationScreen::_position(const QuranVerse& verse, const QString& surahName) const
{
    return { verse.chapterNumber(), verse.verseNumber, verse.pageNumber, surahName };
}

void QuranTranslationScreen::showEvent(QShowEvent* event)
{
    // Set before _rebuild, which returns at once while the screen has not been shown.
    _shown = true;
    _rebuild();
    QWidget::showEvent(event);
}

void QuranTranslationScreen::_updateClock()
{
    // While the mushaf is open it runs the same session, and a pause or resume from here would
    // disturb its clock.
    if (_clockLent)
        return;
    // Time counts while the screen is in front, no page of its own lies over it and a surah is
    // ready. The flags are read here, so code that changes _covered or _loading must call this
    // afterwards.
    if (FrontWatch::isInFront(this) && !_covered && !_loading)
        _reading->resume();
    else
        detached(_reading->pause(), QStringLiteral("verse reader pause"));
}

QCoro::Task<> QuranTranslationScreen::_start()
{
    QPointer<QuranTranslationScreen> self(this);
    // The reading model is loaded before the surah, since fetchData goes on to pause it and save a
    // position in it.
    co_await _reading->load();
    if (!self)
        co_return;
    co_await fetchData();
}

// Loads the surah in _chapter and opens it at _requestedAyah; both must be set before the call.
// The order is: show the spinner, fetch the verses and the surah list, fit the translation, show
// the ayah, save the position, then start the clock and the recitation.
QCoro::Task<> QuranTranslationScreen::fetchData()
{
    QPointer<QuranTranslationScreen> self(this);
    // Named for the failure line, which may come after the screen is gone.
    const int chapter = _chapter;
    _loading = true;
    _error.reset();
    _rebuild();
    detached(_reading->pause(), QStringLiteral("verse reader pause"));
    try {
        const QList<QuranVerse> verses = co_await _services.quran->fetchSurahWithTranslation(_chapter);
        if (!self)
            co_return;
        const QList<Surah> surahs = co_await _services.quran->fetchSurahList();
        if (!self)
            co_return;
        // Assigned after both fetches, so a failure of the second does not leave new verses beside
        // an old surah list.
        _surahs = surahs;
        _verses = verses;
        if (_verses.isEmpty())
            throw QuranError("Empty chapter");
        // A requested ayah that the surah does not have opens the first one.
        _currentIndex = 0;
        for (int i = 0; i < _verses.size(); ++i)
            if (_verses[i].verseNumber == _requestedAyah) {
                _currentIndex = i;
                break;
            }
        // The cache is keyed by translation alone and so holds one surah at a time. It is seeded
        // with the verses just fetched, which lets the reader go back to the pack's translation
        // without a fetch.
        _translationCache.clear();
        _translationCache.insert(packQuranTranslation().id, _verses);
        if (_surahName.isEmpty())
            for (const Surah& surah : _surahs)
                if (surah.id == _chapter)
                    _surahName = surah.nameSimple;
        // A stored choice is fetched again for every surah; the pack's stays on failure.
        const QuranTranslationEntry wanted = _prefs.translation.id != packQuranTranslation().id ? _prefs.translation : _translation;
        // The fresh verses carry the pack's text, and _translation has to say so. Were it still
        // the wanted entry, changeTranslation would see equal ids and return, leaving the pack's
        // text under another name.
        _translation = packQuranTranslation();
        if (wanted.id != packQuranTranslation().id) {
            // The choice in memory falls back to the pack's until the fetch succeeds and
            // changeTranslation sets it again. The stored preference is not touched by a failure,
            // so the next screen tries it anew.
            _prefs.translation = packQuranTranslation();
            co_await changeTranslation(wanted);
            if (!self)
                co_return;
        }
    } catch (...) {
        consolePrint(QStringLiteral("Could not load surah %1: ").arg(chapter) + GuardedZone::describe(std::current_exception()));
        // The failure is logged even when the screen is gone; the error state is set just when it
        // is still there.
        if (self) {
            _loading = false;
            _error = loadErrorText;
            _rebuild();
        }
        co_return;
    }
    _loading = false;
    _rebuild();
    // The opening ayah is saved as the place reached, not counted as read.
    if (const std::optional<QuranVerse> verse = currentVerse())
        co_await _reading->savePosition(_position(*verse, _surahName));
    if (!self)
        co_return;
    // The clock was paused at the start of the load and may run again now that _loading is false.
    _updateClock();
    detached(_loadReciters(), QStringLiteral("verse reader reciters"));
}

// Replaces the verses by the same surah in another translation. It is called from the picker and
// from within fetchData, and the members change after the text has arrived, so a failure leaves
// the old text and name in place.
QCoro::Task<> QuranTranslationScreen::changeTranslation(QuranTranslationEntry entry)
{
    if (entry.id == _translation.id)
        co_return;
    QPointer<QuranTranslationScreen> self(this);
    const int chapter = _chapter;
    // A copy that stays the same during the waits; it is the base the service is given for the new
    // text.
    const QList<QuranVerse> verses = _verses;
    // False when called from the picker, true from within a surah load. Restoring it later keeps
    // the spinner up in the second case.
    const bool wasLoading = _loading;
    _loading = true;
    _rebuild();
    co_await _reading->pause();
    if (!self)
        co_return;
    try {
        QList<QuranVerse> translated;
        // A text already here needs no service, so it can be chosen again even where none is set
        // up.
        if (_translationCache.contains(entry.id))
            translated = _translationCache.value(entry.id);
        else
            translated = co_await _services.translations->fetchSurah(chapter, entry.id, verses);
        if (!self)
            co_return;
        // A surah changed meanwhile: its own load owns the loading state.
        if (_chapter != chapter)
            co_return;
        _verses = translated;
        _translationCache.insert(entry.id, translated);
        _translation = entry;
        _prefs.translation = entry;
        ::Preferences& store = ::Preferences::instance();
        // Stored after success. Name and language go along with the id, since ReadingPrefs::read
        // restores all three before any catalogue is there.
        store.setInt(kTranslationIdKey, entry.id);
        store.setString(kTranslationNameKey, entry.name);
        store.setString(kTranslationLanguageKey, entry.language);
    } catch (...) {
        consolePrint(QStringLiteral("Translation %1 failed: ").arg(entry.id) + GuardedZone::describe(std::current_exception()));
        if (self)
            SnackBar::show(self, translationFailedText);
    }
    if (!self || _chapter != chapter)
        co_return;
    // Inside a surah load the load itself ends the loading state.
    _loading = wasLoading;
    _rebuild();
    _updateClock();
}

bool QuranTranslationScreen::_canUseTranslation(int id) const
{
    // Usable means in use now, already cached for this surah, or fetchable through a service that
    // is set up.
    return id == _translation.id || _translationCache.contains(id)
        || (_services.translations && _services.translations->isSetUp());
}

QCoro::Task<> QuranTranslationScreen::_fetchCatalog()
{
    if (!_services.translations || !_services.translations->isSetUp())
        co_return;
    QPointer<QuranTranslationScreen> self(this);
    try {
        const QList<QuranTranslationEntry> entries = co_await _services.translations->fetchCatalog();
        // An empty answer leaves the list as it was, so the picker keeps what it had.
        if (self && !entries.isEmpty()) {
            _availableTranslations = entries;
        }
    } catch (...) {
        consolePrint(QStringLiteral("Error fetching translations list: ") + GuardedZone::describe(std::current_exception()));
    }
}

QCoro::Task<> QuranTranslationScreen::_loadNotes()
{
    QPointer<QuranTranslationScreen> self(this);
    try {
        // Fetched for the chapter as a whole and kept by verse key, so moving between ayahs needs
        // no further read of the notes.
        const QMap<QString, QString> notes = co_await _reading->loadNotesForChapter(_chapter);
        if (self) {
            _notes = notes;
            _rebuild();
        }
    } catch (...) {
        consolePrint(QStringLiteral("Could not load notes: ") + GuardedZone::describe(std::current_exception()));
    }
}

// Fetches the reciters, settles which one is selected, then loads the recitation of the surah.
// chooseReciter calls it again when the list is still empty.
QCoro::Task<> QuranTranslationScreen::_loadReciters()
{
    QPointer<QuranTranslationScreen> self(this);
    try {
        auto fetching = _services.quran->fetchReciters();
        const QList<Reciter> reciters = co_await fetching;
        if (!self)
            co_return;
        auto reading = _reading->loadSelectedReciterId();
        const std::optional<int> stored = co_await reading;
        if (!self || reciters.isEmpty())
            co_return;
        _reciters = reciters;
        // A reciter chosen on this screen stays; the stored choice only makes the first pick.
        const int wanted = _selectedReciter ? _selectedReciter->id : stored.value_or(kDefaultReciterId);
        // The wanted id is looked up in the fresh list. With nothing chosen or stored that is 7,
        // and an id that is no longer listed falls back to the first entry, so a non-empty list
        // leads to a selection.
        _selectedReciter.reset();
        for (const Reciter& reciter : reciters)
            if (reciter.id == wanted) {
                _selectedReciter = reciter;
                break;
            }
        if (!_selectedReciter)
            _selectedReciter = reciters.first();
        _rebuild();
    } catch (...) {
        consolePrint(QStringLiteral("Error loading reciters: ") + GuardedZone::describe(std::current_exception()));
        co_return;
    }
    // The surah's recitation is loaded now and waits at the ayah shown.
    const bool had = _hasAudio();
    auto loading = _ensureAudio();
    const bool loaded = co_await loading;
    // Audio that was there before keeps its place. Seeking would throw a running recitation back
    // to the start of the ayah.
    if (!self || !loaded || had)
        co_return;
    if (const std::optional<QuranVerse> verse = currentVerse())
        _services.player->seekToVerse(verse->verseKey);
}

// The player may still hold the audio of another surah, so its chapter is compared too.
// _audioChapter is 0 while a load runs, which makes this false until the load is done.
bool QuranTranslationScreen::_hasAudio() const { return _services.player->loadedAudio() && _audioChapter == _chapter; }

// Ends the single-ayah clip together with its repeat mode. It is called before continuous play, a
// change of ayah or reciter, and the full player.
void QuranTranslationScreen::_endAyahClip()
{
    _clip->clear();
    _clip->setRepeat(false);
}

// Answers whether the recitation of the present surah is loaded, loading it if needed. It answers
// false without waiting when another load is running or no recitation can be had, and a failed
// load is logged and not thrown.
QCoro::Task<bool> QuranTranslationScreen::_ensureAudio()
{
    if (_hasAudio())
        co_return true;
    if (!isRecitationAvailable() || _audioLoading)
        co_return false;
    QPointer<QuranTranslationScreen> self(this);
    // Numbers this load. A later change of surah or reciter raises the counter, and the
    // comparisons below then keep this result from being recorded as the current audio.
    const int generation = ++_audioGeneration;
    const int chapter = _chapter;
    _audioLoading = true;
    _audioChapter = 0;
    _rebuild();
    bool loaded = false;
    try {
        const ChapterAudioFile audio = co_await _services.quran->fetchAudioTimings(_selectedReciter->id, chapter);
        // Compared after each of the two waits, because the surah or the reciter can change during
        // the fetch as well as during the player's load.
        if (self && generation == _audioGeneration) {
            co_await _services.player->loadChapterAudio(audio, chapter);
            if (self && generation == _audioGeneration) {
                _audioChapter = chapter;
                loaded = true;
            }
        }
    } catch (...) {
        consolePrint(QStringLiteral("Error loading audio: ") + GuardedZone::describe(std::current_exception()));
    }
    if (self && generation == _audioGeneration) {
        _audioLoading = false;
        _rebuild();
    }
    co_return loaded && self;
}

// Starts or pauses continuous recitation. Audio that is not loaded yet is loaded first, and play
// begins at the ayah shown when the load ends.
QCoro::Task<> QuranTranslationScreen::togglePlay()
{
    QPointer<QuranTranslationScreen> self(this);
    // Continuous recitation ends the ayah playing alone.
    _endAyahClip();
    _rebuild();
    if (!_hasAudio()) {
        const bool loaded = co_await _ensureAudio();
        if (!self || !loaded)
            co_return;
        if (const std::optional<QuranVerse> verse = currentVerse())
            _services.player->seekToVerse(verse->verseKey);
        _services.player->play();
        // Returns here because the toggle at the end would pause what has just been started.
        co_return;
    }
    // Paused at another ayah than the one shown (the reader moved since), play starts at the ayah shown.
    const std::optional<QuranVerse> verse = currentVerse();
    if (!_isPlaying && verse) {
        const std::optional<ActiveWordInfo> word = _services.player->getActiveWordInfo(_services.player->currentPositionMs());
        if (!word || word->verseKey != verse->verseKey)
            _services.player->seekToVerse(verse->verseKey);
    }
    _services.player->togglePlayPause();
}

// Plays the ayah shown as a clip with its own start and end. A load that fails and an ayah without
// timings both throw, so that one handler gives the user one message.
QCoro::Task<> QuranTranslationScreen::listenAyah()
{
    if (_audioLoading)
        co_return;
    QPointer<QuranTranslationScreen> self(this);
    // Continuous recitation is paused before the wait, so it does not run on under a clip that
    // starts later.
    _services.player->pause();
    try {
        if (!co_await _ensureAudio())
            throw QuranError("Audio unavailable");
        if (!self)
            co_return;
        // Read after the load, so the clip belongs to the ayah on the screen then, not to the one
        // shown at the tap.
        const std::optional<QuranVerse> verse = currentVerse();
        const std::optional<VerseTimings> timing = verse ? QuranAyahClip::timingOf(*_services.player, verse->verseKey) : std::nullopt;
        if (!timing)
            throw QuranError("Audio unavailable");
        _clip->play(*timing);
    } catch (...) {
        consolePrint(QStringLiteral("Could not play the ayah: ") + GuardedZone::describe(std::current_exception()));
        if (self)
            SnackBar::show(self, recitationUnavailableText);
    }
}

void QuranTranslationScreen::toggleRepeat()
{
    _clip->setRepeat(!_clip->repeats());
    _rebuild();
    // Turning repeat on also starts the ayah; turning it off starts nothing.
    if (_clip->repeats())
        detached(listenAyah(), QStringLiteral("listen to ayah"));
}

QString QuranTranslationScreen::_recitedAyah() const
{
    // Playing, or paused in the full player (which can seek), the recitation's
    // own place; otherwise the ayah shown, where the next play starts.
    if (_hasAudio() && (_isPlaying || _covered))
        if (const std::optional<ActiveWordInfo> word = _services.player->getActiveWordInfo(_services.player->currentPositionMs()))
            return word->verseKey;
    // An empty string is the answer when no verse is loaded.
    const std::optional<QuranVerse> verse = currentVerse();
    return verse ? verse->verseKey : QString();
}

// Switches the recitation to another reciter at the same place. A change during an audio load, or
// to the reciter already selected, is ignored. It throws when the new recitation cannot be loaded,
// so callers must be ready for that.
QCoro::Task<> QuranTranslationScreen::_changeReciter(Reciter reciter)
{
    if (_audioLoading || (_selectedReciter && _selectedReciter->id == reciter.id))
        co_return;
    QPointer<QuranTranslationScreen> self(this);
    // The new reciter goes on from the ayah being recited, playing or paused as before.
    const bool wasPlaying = _isPlaying;
    // The place may come from the player's position, so it is read before stop().
    const QString place = _recitedAyah();
    // Stop first, so no old audio plays under the new name.
    _services.player->stop();
    _endAyahClip();
    // Without this _hasAudio could still answer true for the same chapter, and _ensureAudio would
    // keep the old reciter's audio.
    _audioChapter = 0;
    ++_audioGeneration;
    _selectedReciter = reciter;
    _rebuild();
    try {
        auto saving = _reading->saveSelectedReciterId(reciter.id);
        co_await saving;
    } catch (...) {
        // A failed save is logged and the change goes on for this screen.
        consolePrint(QStringLiteral("Could not save the reciter: ") + GuardedZone::describe(std::current_exception()));
    }
    if (!self || !isRecitationAvailable())
        co_return;
    auto loading = _ensureAudio();
    const bool loaded = co_await loading;
    if (!self)
        co_return;
    // chooseReciter turns this into a message; the full player's callback lets it through to
    // whoever awaits it.
    if (!loaded)
        throw QuranError("Recitation unavailable");
    _services.player->seekToVerse(place);
    if (wasPlaying)
        _services.player->play();
}

QCoro::Task<> QuranTranslationScreen::chooseReciter()
{
    QPointer<QuranTranslationScreen> self(this);
    if (_reciters.isEmpty()) {
        auto loading = _loadReciters();
        co_await loading;
        if (self && _reciters.isEmpty())
            SnackBar::show(self, QuranMiniPlayer::unavailableSubtitle);
        co_return;
    }
    const QList<Reciter> reciters = _reciters;
    const std::optional<int> selected = _selectedReciter ? std::optional<int>(_selectedReciter->id) : std::nullopt;
    // The callback needs the very widget that the call below returns, so it shares a pointer that
    // is filled in afterwards. As a QPointer it becomes null once the sheet is destroyed.
    auto holder = std::make_shared<QPointer<QWidget>>();
    QWidget* content = mushafReciterSheet(reciters, selected, [holder](const Reciter& reciter) {
        if (*holder)
            if (Navigator* navigator = Navigator::of(*holder))
                navigator->pop(QVariant(reciter.id));
    });
    *holder = content;
    auto showing = showCappedSheet(this, content, 0.6);
    const QVariant chosen = co_await showing;
    // An invalid answer means the sheet was closed without a choice.
    if (!self || !chosen.isValid())
        co_return;
    for (const Reciter& reciter : reciters) {
        if (reciter.id != chosen.toInt())
            continue;
        _endAyahClip();
        try {
            auto changing = _changeReciter(reciter);
            co_await changing;
        } catch (...) {
            consolePrint(QStringLiteral("Reciter change failed: ") + GuardedZone::describe(std::current_exception()));
            if (self)
                SnackBar::show(self, recitationUnavailableText);
        }
        co_return;
    }
}

QCoro::Task<> QuranTranslationScreen::openFullPlayer()
{
    // The full player works on the continuous recitation, so a clip and its repeat end before it
    // opens.
    _endAyahClip();
    QuranFullAudioPlayerScreen::Options options;
    options.surahName = _surahName;
    options.chapter = _chapter;
    options.player = _services.player.get();
    options.reciters = _reciters;
    options.reciter = _selectedReciter;
    QPointer<QuranTranslationScreen> self(this);
    // The page gets callbacks instead of the screen itself. They pass through the same coroutines
    // as the reader's own controls, so reciter, chapter and generation stay in one place.
    options.onReciterChanged = [self](Reciter reciter) -> QCoro::Task<> {
        if (self)
            co_await self->_changeReciter(reciter);
    };
    options.onEnsureAudio = [self]() -> QCoro::Task<bool> {
        co_return self ? co_await self->_ensureAudio() : false;
    };
    // A missing source is named first, because without one the choice of a reciter makes no
    // difference.
    if (!_services.quran->settings().hasRecitationSource())
        options.unavailableReason = NotSetUp::sentence(QStringLiteral("Recitation"));
    else if (!_selectedReciter)
        options.unavailableReason = QuranMiniPlayer::unavailableSubtitle;
    co_await _cover(new QuranFullAudioPlayerScreen(std::move(options)), QStringLiteral("QuranFullAudioPlayerScreen"));
}

// Opens the page view at the current ayah's page within the same tracked session, and on return
// follows the reader to where the mushaf was left.
QCoro::Task<> QuranTranslationScreen::openMushaf()
{
    const std::optional<QuranVerse> verse = currentVerse();
    if (_moving || _finishing || !verse)
        co_return;
    QPointer<QuranTranslationScreen> self(this);
    _services.player->pause();
    // The mushaf runs the session's clock while it is open; what was counted here is saved first.
    _clockLent = true;
    auto pausing = _reading->pause();
    co_await pausing;
    if (!self)
        co_return;
    MushafScreen::Args args;
    args.page = verse->pageNumber;
    args.surahName = _surahName;
    args.mode = QuranReadingMode::tracked;
    args.fromVerseReader = true;
    // Handing over the model itself, not a copy of its figures, is what lets both views count into
    // one session.
    args.session = _reading;
    const QVariant answer = co_await _cover(new MushafScreen(args), QStringLiteral("MushafScreen"));
    if (!self)
        co_return;
    // Taken back before the answer is handled. Left set, it would make _updateClock return early
    // for good and no time would be counted.
    _clockLent = false;
    // An answer of another kind, or none, gives a default-constructed result.
    const QuranMushafResult result = answer.value<QuranMushafResult>();
    if (result.home) {
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
        co_return;
    }
    if (const std::optional<QuranReadingPosition>& destination = result.destination) {
        // Another surah needs a full load. Within the same one the index is enough, and an ayah
        // that is not found leaves the reader where it was.
        if (destination->chapter != _chapter) {
            co_await _moveToSurah(destination->chapter, destination->surahName, destination->ayah);
        } else {
            for (int i = 0; i < _verses.size(); ++i)
                if (_verses[i].verseNumber == destination->ayah) {
                    _currentIndex = i;
                    if (_wordSheetRefresh)
                        _wordSheetRefresh();
                    break;
                }
        }
    }
    if (self) {
        _rebuild();
        _updateClock();
    }
}

// Shows a page over the reader, holds the clock while it is there and gives back its answer. It
// takes over the page: the page goes to the route or, without a navigator, is deleted here.
QCoro::Task<QVariant> QuranTranslationScreen::_cover(QWidget* page, const QString& name)
{
    QPointer<QuranTranslationScreen> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        delete page;
        co_return QVariant();
    }
    // Set before the push, so the clock stops and recited positions no longer move the reader
    // beneath the page.
    _covered = true;
    _updateClock();
    const QVariant result = co_await navigator->push(Route::page(page, { name, {} }));
    if (self) {
        _covered = false;
        _updateClock();
    }
    co_return result;
}

// Changes the surah. The old recitation stops first, then the chapter, name and ayah are set,
// because fetchData reads them. The notes come last, since they are loaded by chapter.
QCoro::Task<> QuranTranslationScreen::_moveToSurah(int chapter, QString name, int ayah)
{
    QPointer<QuranTranslationScreen> self(this);
    ++_audioGeneration;
    _services.player->stop();
    _endAyahClip();
    _chapter = chapter;
    _surahName = std::move(name);
    _requestedAyah = ayah;
    co_await fetchData();
    if (!self)
        co_return;
    detached(_loadNotes(), QStringLiteral("verse reader notes"));
    // An open word sheet still shows the words of the old ayah and is filled anew.
    if (_wordSheetRefresh)
        _wordSheetRefresh();
}

// Counts the ayah shown as read and goes on to the next one, to the first ayah of the next surah,
// or to the end of the session. The target is found first, the reading is saved second, and the
// screen moves last.
QCoro::Task<> QuranTranslationScreen::readNext()
{
    // Refuses a second tap while a move, a finish or a model operation is running, so one ayah is
    // not handed to read() twice.
    if (_moving || _finishing || _reading->isBusy() || _verses.isEmpty())
        co_return;
    QPointer<QuranTranslationScreen> self(this);
    if (!_reading->isLoaded()) {
        co_await _reading->load();
        if (!self || !_reading->isLoaded())
            co_return;
    }
    _moving = true;
    _rebuild();
    // A copy, because the member list may be replaced during the waits. Reading the optional is in
    // order here, as the list was found non-empty above.
    const QuranVerse verse = *currentVerse();
    try {
        QuranVerse next = verse;
        QString nextName = _surahName;
        enum class Move { within, end, surah } move = Move::within;
        // In a surah of 7 ayahs index 5 goes on to 6 within the surah, while index 6 fails this
        // test and leads to the next surah or the end.
        if (_currentIndex < _verses.size() - 1) {
            next = _verses.at(_currentIndex + 1);
        } else if (_chapter >= QuranReadingPosition::lastChapter) {
            move = Move::end;
        } else {
            move = Move::surah;
            std::optional<Surah> surah;
            for (const Surah& candidate : _surahs)
                if (candidate.id == _chapter + 1)
                    surah = candidate;
            if (!surah)
                throw QuranError("No next surah");
            // The next surah is fetched before the reading is saved. If it cannot be had, the
            // exception skips the save and the ayah stays uncounted and on screen.
            const QList<QuranVerse> verses = co_await _services.quran->fetchSurahWithTranslation(surah->id);
            if (verses.isEmpty())
                throw QuranError("Empty chapter");
            next = verses.first();
            nextName = surah->nameSimple;
        }
        if (!self)
            co_return;
        const bool saved = co_await _reading->read(verse.verseKey, _position(next, nextName));
        // A refused save leaves the index, the surah and the audio untouched.
        if (self && saved) {
            _services.player->pause();
            _endAyahClip();
            if (move == Move::within) {
                ++_currentIndex;
                if (_wordSheetRefresh)
                    _wordSheetRefresh();
            } else if (move == Move::end) {
                // Cleared before the completion page is awaited; from here on _finishing guards
                // against further moves.
                _moving = false;
                co_await finishSession();
            } else {
                co_await _moveToSurah(next.chapterNumber(), nextName, next.verseNumber);
            }
        }
    } catch (...) {
        consolePrint(QStringLiteral("Could not open the next ayah: ") + GuardedZone::describe(std::current_exception()));
        if (self)
            SnackBar::show(self, nextFailedText);
    }
    if (self) {
        _moving = false;
        _rebuild();
    }
}

// Goes back one ayah without counting anything: the new place is saved, but read() is not called.
// From the first ayah it leads to the last one of the surah before.
QCoro::Task<> QuranTranslationScreen::previous()
{
    if (_moving || _finishing || _reading->isBusy() || !hasPrevious() || _verses.isEmpty())
        co_return;
    QPointer<QuranTranslationScreen> self(this);
    _moving = true;
    _services.player->pause();
    _endAyahClip();
    // Caught here: an exception leaving a slot would end the process.
    try {
        if (_currentIndex > 0) {
            --_currentIndex;
            _rebuild();
            if (_wordSheetRefresh)
                _wordSheetRefresh();
            co_await _reading->savePosition(_position(*currentVerse(), _surahName));
        } else {
            std::optional<Surah> surah;
            for (const Surah& candidate : _surahs)
                if (candidate.id == _chapter - 1)
                    surah = candidate;
            if (!surah)
                throw QuranError("No previous surah");
            // The number of ayahs is also the number of the last one, so a surah of 286 opens at
            // ayah 286.
            co_await _moveToSurah(surah->id, surah->nameSimple, surah->versesCount);
        }
    } catch (...) {
        consolePrint(QStringLiteral("Could not open the previous ayah: ") + GuardedZone::describe(std::current_exception()));
    }
    if (self) {
        _moving = false;
        _rebuild();
    }
}

// Ends the session, shows its summary and acts on the answer. On "Back to Quran" the reader
// closes; otherwise a new session starts at the same ayah.
QCoro::Task<> QuranTranslationScreen::finishSession()
{
    if (_finishing || _reading->isBusy())
        co_return;
    QPointer<QuranTranslationScreen> self(this);
    // Stays set while the summary is open, which blocks moves and a second finish.
    _finishing = true;
    _rebuild();
    _services.player->pause();
    std::optional<QuranSessionSummary> summary;
    try {
        summary = co_await _reading->finish();
    } catch (...) {
        consolePrint(QStringLiteral("Could not finish the session: ") + GuardedZone::describe(std::current_exception()));
    }
    if (!self)
        co_return;
    // No summary or an error in the model means that the session was not ended, so the reader goes
    // back to normal and its clock runs on.
    if (!summary || _reading->error()) {
        _finishing = false;
        _rebuild();
        _updateClock();
        co_return;
    }
    const QVariant answer = co_await _cover(new QuranSessionCompleteScreen(*summary), QStringLiteral("QuranSessionCompleteScreen"));
    if (!self)
        co_return;
    // _finishing is left set on this path, because the reader is closing.
    if (answer.toBool()) {
        if (Navigator* navigator = Navigator::of(this))
            navigator->maybePop();
        co_return;
    }
    _finishing = false;
    // The finished session is already summed up, so reading on is counted from a fresh start.
    _reading->restartSession();
    _rebuild();
    _updateClock();
}

// Removes the bookmark of an ayah that has one; otherwise asks for a collection and saves it
// there. The verse is a copy, so the bookmark goes to the ayah of the tap even if the reader moves
// while the sheet is open.
QCoro::Task<> QuranTranslationScreen::toggleBookmark()
{
    const std::optional<QuranVerse> verse = currentVerse();
    if (!verse)
        co_return;
    QPointer<QuranTranslationScreen> self(this);
    const QString type = QStringLiteral("quran_ayah");
    const QColor accent = QuranPalette::of(this).colors.primary;
    try {
        if (_services.bookmarks->isBookmarked(verse->verseKey, type)) {
            co_await _services.bookmarks->removeBookmark(verse->verseKey, type);
            if (self) {
                _rebuild();
                SnackBar::show(self, QStringLiteral("Bookmark removed"), {}, false, 2000);
            }
            co_return;
        }
        // The sheet answers an index into this list. Keeping the local list through the wait makes
        // the index mean the row that was tapped.
        const QList<BookmarkCategory> categories = _services.bookmarks->getCategories();
        auto* card = new QuranRoundedPanel(QuranPalette::of(this).isDark ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white), 24);
        card->setObjectName(QStringLiteral("quran-save-to-collection"));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(20, 20, 20, 20);
        column->addWidget(StyledText::label(QStringLiteral("Save to Collection"),
            quranStyle(QuranPalette::of(this).colors.textPrimary, 18, 27, 600)));
        for (int i = 0; i < categories.size(); ++i) {
            auto* row = new CollectionRow(categories[i], QuranPalette::of(this), accent, card);
            connect(row, &QAbstractButton::clicked, card, [card, i] { closeSheet(card, i); });
            column->addWidget(row);
        }
        const QVariant chosen = co_await showCappedSheet(this, card, 0.8);
        // Covers a closed sheet and an index outside the list before at() is called with it.
        if (!self || !chosen.isValid() || chosen.toInt() < 0 || chosen.toInt() >= categories.size())
            co_return;
        const BookmarkCategory category = categories.at(chosen.toInt());
        co_await _services.bookmarks->addBookmark(category.id, _surahName, verse->verseKey,
            _surahName + QStringLiteral(" - Ayah ") + QString::number(verse->verseNumber), type);
        if (self) {
            _rebuild();
            SnackBar::show(self, QStringLiteral("Saved to ") + category.name, accent, false, 2000);
        }
    } catch (...) {
        consolePrint(QStringLiteral("Bookmark failed: ") + GuardedZone::describe(std::current_exception()));
        if (self)
            SnackBar::show(self, bookmarkFailedText);
    }
}

QCoro::Task<> QuranTranslationScreen::editGoal()
{
    QPointer<QuranTranslationScreen> self(this);
    const std::optional<int> goal = co_await showQuranGoalDialog(this, _reading->progress().dailyGoal);
    // No goal means the dialog was cancelled, and nothing is written.
    if (!goal || !self)
        co_return;
    try {
        co_await _services.reading->setGoal(*goal);
    } catch (...) {
        consolePrint(QStringLiteral("Could not save the goal: ") + GuardedZone::describe(std::current_exception()));
        if (self)
            SnackBar::show(self, goalFailedText);
    }
}

// Edits the note of the ayah shown when the editor opened. Key and text are fixed at that point,
// so a later move of the reader does not redirect the note.
QCoro::Task<> QuranTranslationScreen::editNote()
{
    const std::optional<QuranVerse> verse = currentVerse();
    if (!verse)
        co_return;
    const QuranPalette palette = QuranPalette::of(this);
    const QString key = verse->verseKey;
    QuranNoteEditorOptions options;
    options.title = QStringLiteral("My Note");
    options.hint = QStringLiteral("Write your thoughts about this ayah...");
    options.background = palette.isDark ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white);
    // Written while the sheet is open: a refused write keeps the typed text there.
    options.commit = [self = QPointer<QuranTranslationScreen>(this), key](QuranNoteEdit edit) {
        // The lambda is no coroutine itself. It passes copies into the frame of _writeNote, so a
        // running write does not depend on the captures living on.
        return _writeNote(self, key, std::move(edit));
    };
    co_await showQuranNoteEditor(this, _notes.value(key), palette, key, std::move(options));
}

QCoro::Task<> QuranTranslationScreen::_writeNote(QPointer<QuranTranslationScreen> self, QString key, QuranNoteEdit edit)
{
    // Throwing, where a plain return would look like success, tells the editor that the note was
    // not stored.
    if (!self)
        throw QuranError("The reader is closed.");
    if (edit.deleteRequested)
        co_await self->_reading->deleteNote(key);
    else
        co_await self->_reading->saveNote(key, edit.text);
    // The shown note changes only once it is stored.
    if (!self)
        co_return;
    // The map mirrors the store, so the next opening of the editor starts from the saved text
    // without another read.
    if (edit.deleteRequested)
        self->_notes.remove(key);
    else
        self->_notes.insert(key, edit.text);
    self->_rebuild();
}

QString QuranTranslationScreen::ayahShareText(const QuranVerse& verse) const
{
    QStringList arabic;
    // Entries that are not words are left out of the copied text. The result is the Arabic, the
    // translation and a last line such as "- Al-Baqarah (2:255)", with blank lines between; a
    // missing translation leaves its place empty.
    for (const QuranWord& word : verse.words)
        if (word.isWord())
            arabic << word.textUthmani;
    const QString reference = _surahName + QStringLiteral(" (") + verse.verseKey + QLatin1Char(')');
    return arabic.join(QLatin1Char(' ')) + QStringLiteral("\n\n") + verse.translation.value_or(QString())
        + QStringLiteral("\n\n- ") + reference;
}

QCoro::Task<> QuranTranslationScreen::showAyahActions()
{
    QPointer<QuranTranslationScreen> self(this);
    auto* card = new QuranRoundedPanel(QuranPalette::of(this).colors.backgroundCard, 24);
    card->setObjectName(QStringLiteral("quran-ayah-actions"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    // The first of each pair is the key the sheet answers and handleAyahAction compares, so a new
    // row needs a branch there as well. An unknown key does nothing.
    const std::pair<const char*, const char*> rows[] = { { "tafsir", "Read tafsir" }, { "note", "Add a note" },
        { "copy", "Copy ayah" }, { "share", "Share ayah" }, { "bookmark", "Bookmark ayah" } };
    for (const auto& [action, label] : rows) {
        QPushButton* row = readerSheetRow(QString::fromUtf8(label), card);
        const QString key = QString::fromLatin1(action);
        connect(row, &QPushButton::clicked, card, [card, key] { closeSheet(card, key); });
        column->addWidget(row);
    }
    const QVariant chosen = co_await showCappedSheet(this, card, 0.8);
    // The action starts once the sheet has answered, so a further sheet does not open on top of
    // this one.
    if (self && chosen.isValid())
        co_await handleAyahAction(chosen.toString());
}

QCoro::Task<> QuranTranslationScreen::handleAyahAction(QString action)
{
    const std::optional<QuranVerse> verse = currentVerse();
    if (!verse)
        co_return;
    if (action == QLatin1String("copy")) {
        QGuiApplication::clipboard()->setText(ayahShareText(*verse));
        SnackBar::show(this, QStringLiteral("Ayah copied"), QuranPalette::of(this).colors.primary, false, 2000);
    } else if (action == QLatin1String("share")) {
        if (ShareSheet::instance().share(ayahShareText(*verse)))
            SnackBar::show(this, QStringLiteral("Ayah copied"), QuranPalette::of(this).colors.primary, false, 2000);
    } else if (action == QLatin1String("tafsir")) {
        QPointer<QuranTranslationScreen> self(this);
        // The callback gets its own copy of the notes and does not reach into the screen. The
        // sheet therefore shows them as they were when it opened.
        const QMap<QString, QString> notes = _notes;
        co_await showQuranTafsirReaderSheet(this, _verses, _currentIndex,
            [notes](const QString& key) { return notes.value(key); }, QuranPalette::of(this), _services.tafsir, _tafsirSourceId);
    } else if (action == QLatin1String("note")) {
        co_await editNote();
    } else if (action == QLatin1String("bookmark")) {
        co_await toggleBookmark();
    }
}

void QuranTranslationScreen::setTranslationMode(bool on)
{
    if (on == _prefs.translationMode)
        return;
    _prefs.translationMode = on;
    ::Preferences::instance().setBool(kModeKey, on);
    _rebuild();
}

void QuranTranslationScreen::setArabicFontSize(double size)
{
    // At 39 a step of 2 would give 41, which is held at 40. The bounded value is what gets stored,
    // so steps downward take effect at once.
    _prefs.arabicFontSize = std::clamp(size, 16.0, 40.0);
    ::Preferences::instance().setDouble(kFontKey, _prefs.arabicFontSize);
    _rebuild();
}

void QuranTranslationScreen::setWordByWord(bool on)
{
    _prefs.wordByWord = on;
    ::Preferences::instance().setBool(kWordsKey, on);
    _rebuild();
}

// The switches and buttons of this sheet take effect while it is open, each through its setter.
// Choosing a translation closes the sheet with an answer instead, and the picker follows.
QCoro::Task<> QuranTranslationScreen::showReadingOptions()
{
    QPointer<QuranTranslationScreen> self(this);
    const QuranPalette palette = QuranPalette::of(this);
    const QColor accent = palette.colors.primary;
    auto* card = new QuranRoundedPanel(palette.colors.backgroundCard, 24);
    card->setObjectName(QStringLiteral("quran-reading-options"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 0, 20, 24);
    column->setSpacing(14);
    column->addWidget(new SheetDragHandle({ 40, 4 }, palette.border(), 12, card));
    column->addWidget(StyledText::label(QStringLiteral("Reading Options"), quranStyle(palette.colors.textPrimary, 18, 27, 600)));

    SlidingSegmentedControl::Style segmentStyle;
    segmentStyle.selection = accent;
    segmentStyle.text = palette.colors.textSecondary;
    segmentStyle.track = palette.isDark ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 10);
    segmentStyle.label = quranStyle(palette.colors.textPrimary, 14);
    auto* modes = new SlidingSegmentedControl({ QStringLiteral("Reading"), QStringLiteral("Translation") },
        _prefs.translationMode ? 1 : 0, segmentStyle, card);
    modes->setObjectName(QStringLiteral("quran-reading-mode"));
    // The segments are in the order Reading, Translation, so index 1 switches the translation on.
    connect(modes, &SlidingSegmentedControl::selectedChanged, card, [this, self](int index) {
        if (self)
            setTranslationMode(index == 1);
    });
    column->addWidget(modes, 0, Qt::AlignHCenter);

    const auto optionRow = [&](const QString& label, QWidget* trailing) {
        auto* row = new QHBoxLayout;
        row->addWidget(StyledText::label(label, quranStyle(palette.colors.textPrimary, 15, 22)), 1);
        row->addWidget(trailing);
        column->addLayout(row);
    };
    auto* words = new AppSwitch(_prefs.wordByWord, {}, card);
    words->setObjectName(QStringLiteral("quran-word-by-word"));
    words->setAccessibleName(QStringLiteral("Word-by-word"));
    words->setOnChanged([this, self, words](bool on) {
        if (!self)
            return;
        setWordByWord(on);
        // The switch is set to the new value after the preference has been changed.
        words->setValue(on);
    });
    optionRow(QStringLiteral("Word-by-word"), words);

    auto* pick = new QPushButton(_translation.name, card);
    pick->setObjectName(QStringLiteral("quran-pick-translation"));
    pick->setFlat(true);
    pick->setCursor(Qt::PointingHandCursor);
    pick->setFont(quranStyle(accent, 14, 21, 600).font());
    QPalette pickInk = pick->palette();
    pickInk.setColor(QPalette::ButtonText, accent);
    pick->setPalette(pickInk);
    // The sheet answers a word and the coroutine opens the picker after the wait, so the two
    // sheets do not lie on each other.
    connect(pick, &QPushButton::clicked, card, [card] { closeSheet(card, QStringLiteral("translation")); });
    optionRow(QStringLiteral("Translation"), pick);

    auto* sizes = new QWidget(card);
    auto* sizeRow = new QHBoxLayout(sizes);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->setSpacing(8);
    for (const int step : { -2, 2 }) {
        // The same letters, small to shrink and large to grow.
        QuranIconButton::Options look { .iconColor = accent, .background = palette.tint(), .size = 40,
            .iconSize = step < 0 ? 15 : 22, .iconFile = GlyphIcon::assetPath(Glyph::named(QStringLiteral("text-aa")), GlyphStyle::regular) };
        sizeRow->addWidget(new QuranIconButton(QString(), step < 0 ? QStringLiteral("Decrease font size") : QStringLiteral("Increase font size"),
            [this, self, step] {
                // Reads the size at each tap, not the one from when the sheet was built, so
                // repeated taps add up: 32, 34, 36.
                if (self)
                    setArabicFontSize(_prefs.arabicFontSize + step);
            },
            look, sizes));
    }
    optionRow(QStringLiteral("Arabic font size"), sizes);
    const QVariant answer = co_await showCappedSheet(this, card, 0.8);
    if (self && answer.toString() == QLatin1String("translation"))
        co_await showTranslationPicker();
}

// Lists the known translations with a search field and changes to the one chosen. The same set of
// usable ids gives the count in the title, the order of the rows and which of them are enabled.
QCoro::Task<> QuranTranslationScreen::showTranslationPicker()
{
    QPointer<QuranTranslationScreen> self(this);
    const QuranPalette palette = QuranPalette::of(this);
    auto* card = new QuranRoundedPanel(palette.isDark ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white), 24);
    card->setObjectName(QStringLiteral("quran-translation-picker"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(12);
    column->addWidget(new SheetDragHandle({ 40, 4 }, palette.border(), 12, card));
    auto* title = new QHBoxLayout;
    title->addWidget(StyledText::label(QStringLiteral("Select Translation"), quranStyle(palette.colors.textPrimary, 18, 27, 600)), 1);
    // Without the text service only the translations already here can be chosen; the rest say why.
    QSet<int> usable;
    // Worked out once for as long as the sheet is open.
    for (const QuranTranslationEntry& entry : _availableTranslations)
        if (_canUseTranslation(entry.id))
            usable.insert(entry.id);
    title->addWidget(StyledText::label(QStringLiteral("%1 available").arg(usable.size()),
        quranStyle(palette.colors.textSecondary, 12, 18), {}, QStringLiteral("quran-translation-count")));
    column->addLayout(title);
    auto* search = new QLineEdit(card);
    search->setObjectName(QStringLiteral("quran-translation-search"));
    search->setPlaceholderText(QStringLiteral("Search language or translator..."));
    search->addAction(QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(QStringLiteral("magnifying-glass")),
                          GlyphStyle::regular, 18, palette.colors.textSecondary, devicePixelRatioF()))),
        QLineEdit::LeadingPosition);
    search->setMinimumHeight(44);
    search->setStyleSheet(quranFieldStyleSheet(palette));
    search->setFont(quranStyle(palette.colors.textPrimary, 14, 20, 400).font());
    column->addWidget(search);
    auto* list = new QWidget(card);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(transparentScrollArea(list), 1);
    // A local copy, since the catalogue fetch may replace the member while the sheet is open and
    // the chosen id is looked up here afterwards.
    const QList<QuranTranslationEntry> catalogue = _availableTranslations;
    const int selected = _translation.id;
    const QColor accent = palette.colors.primary;
    // Captures copies, because it stays connected to the search field. The raw pointers belong to
    // the card, which is also the context of the connection, so the two end together.
    auto fill = [rows, list, card, catalogue, selected, usable, palette, accent](const QString& query) {
        retireLayoutItems(rows);
        QList<QuranTranslationEntry> found = filterQuranTranslations(catalogue, query);
        // Brings the usable entries to the front and keeps the filter's order within both groups:
        // if B and D of A, B, C, D are usable, the rows read B, D, A, C.
        std::stable_partition(found.begin(), found.end(), [&usable](const QuranTranslationEntry& e) { return usable.contains(e.id); });
        for (const QuranTranslationEntry& entry : found) {
            auto* row = new TranslationRow(entry, entry.id == selected, usable.contains(entry.id), palette, accent, list);
            QObject::connect(row, &QAbstractButton::clicked, card, [card, id = entry.id] { closeSheet(card, id); });
            rows->addWidget(row);
        }
        rows->addStretch(1);
    };
    // The first filling comes from this call, as textChanged is sent on a change and not for the
    // empty field at the start.
    fill(QString());
    connect(search, &QLineEdit::textChanged, card, fill);
    const QVariant chosen = co_await showCappedSheet(this, card, 0.85);
    if (!self || !chosen.isValid())
        co_return;
    for (const QuranTranslationEntry& entry : catalogue)
        if (entry.id == chosen.toInt()) {
            co_await changeTranslation(entry);
            break;
        }
}

// Lists the words of the ayah shown and opens the detail of the one tapped. The list follows the
// reader when recitation moves to another ayah meanwhile.
QCoro::Task<> QuranTranslationScreen::exploreWords()
{
    QPointer<QuranTranslationScreen> self(this);
    const QuranPalette palette = QuranPalette::of(this);
    auto* card = new QuranRoundedPanel(palette.colors.backgroundCard, 24);
    card->setObjectName(QStringLiteral("quran-word-sheet"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 0, 20, 20);
    column->addWidget(new SheetDragHandle({ 40, 4 }, palette.border(), 12, card));
    column->addWidget(StyledText::label(QStringLiteral("Explore word by word"), quranStyle(palette.colors.textPrimary, 18, 27, 600)));
    auto* list = new QWidget(card);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    column->addWidget(transparentScrollArea(list), 1);
    const bool hasAudio = !_services.wordAudioUrl.isEmpty();
    // Shared between the refresh function and the code after the wait, so the index the sheet
    // answers is applied to the words last listed, not to those of the opening ayah.
    auto words = std::make_shared<QList<QuranWord>>();
    // Rebuilt by every move of the reader while the sheet is open.
    _wordSheetRefresh = [this, rows, list, card, words, hasAudio, palette] {
        // Rows and words are cleared together, because a row's index has to match its place in the
        // list.
        retireLayoutItems(rows);
        words->clear();
        if (const std::optional<QuranVerse> verse = currentVerse())
            for (const QuranWord& word : verse->words)
                if (word.isWord())
                    *words << word;
        for (int i = 0; i < words->size(); ++i) {
            // A copy for the play button, whose action runs after this loop has ended.
            const QuranWord word = words->at(i);
            auto* row = new QHBoxLayout;
            QPushButton* text = readerSheetRow(word.tanzilHafsText(), list);
            text->setObjectName(QStringLiteral("quran-word-row"));
            QFont font(AppFonts::tanzilHafs);
            font.setPointSize(22);
            text->setFont(font);
            text->setLayoutDirection(Qt::RightToLeft);
            // Set from the right, as Arabic reads, with room for the marks above and below the word.
            const QMargins room = arabicInkRoom(text->text(), font);
            text->setStyleSheet(QStringLiteral("text-align:right; padding:%1px 8px %2px 8px;").arg(room.top() + 4).arg(room.bottom() + 4));
            // At least 44 high for tapping. The 8 is the 4 above and 4 below that the padding adds
            // to the room for the marks.
            text->setMinimumHeight(std::max(44, QFontMetrics(font).height() + room.top() + room.bottom() + 8));
            QObject::connect(text, &QPushButton::clicked, card, [card, i] { closeSheet(card, i); });
            row->addWidget(text, 1);
            auto* play = new QuranIconButton(QStringLiteral("play"), hasAudio ? QStringLiteral("Pronounce word") : wordAudioMissingText,
                hasAudio ? std::function<void()>([this, word] { detached(playWord(word), QStringLiteral("word audio")); }) : nullptr,
                { .iconColor = palette.colors.primary, .size = 40 }, list);
            row->addWidget(play);
            rows->addLayout(row);
        }
        rows->addStretch(1);
    };
    _wordSheetRefresh();
    const QVariant chosen = co_await showCappedSheet(this, card, 0.65);
    if (!self)
        co_return;
    // The function holds plain pointers to widgets of the closed sheet. Without this the next move
    // of the reader would call it and write to them.
    _wordSheetRefresh = nullptr;
    // The list may be shorter than when the row was made, so the index is checked against the
    // present one.
    if (chosen.isValid() && chosen.toInt() >= 0 && chosen.toInt() < words->size())
        co_await showWordDetail(words->at(chosen.toInt()));
}

// Shows a word in large type with its rule, meaning and verse key. The word is passed by value, so
// the sheet does not depend on the ayah still being current.
QCoro::Task<> QuranTranslationScreen::showWordDetail(QuranWord word)
{
    const QuranPalette palette = QuranPalette::of(this);
    const QuranTajweedRule rule = quranTajweedRule(word.textUthmani);
    auto* card = new QuranRoundedPanel(palette.isDark ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white), 24);
    card->setObjectName(QStringLiteral("quran-word-detail"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(12);
    column->addWidget(new SheetDragHandle({ 40, 4 }, palette.border(), 12, card));
    auto* text = new QLabel(word.tanzilHafsText(), card);
    text->setObjectName(QStringLiteral("quran-word-text"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    QFont font(AppFonts::tanzilHafs);
    font.setPointSize(44);
    text->setFont(font);
    QPalette ink = text->palette();
    ink.setColor(QPalette::WindowText, quranTajweedColor(rule, palette.isDark));
    text->setPalette(ink);
    column->addWidget(text);
    const bool hasAudio = !_services.wordAudioUrl.isEmpty();
    auto* listen = new QPushButton(QStringLiteral("Listen"), card);
    listen->setObjectName(QStringLiteral("quran-word-listen"));
    listen->setIcon(QIcon(QPixmap::fromImage(GlyphIcon::tinted(Glyph::named(QStringLiteral("speaker-high")), GlyphStyle::fill, 18,
        palette.accentInk(), devicePixelRatioF()))));
    listen->setStyleSheet(quranSheetButtonStyleSheet(palette, QuranSheetButton::pill));
    listen->setFont(quranStyle(palette.accentInk(), 14, 20, 600).font());
    listen->setCursor(Qt::PointingHandCursor);
    // Where word audio is not set up the button stays visible but disabled, and the reason is
    // given in the tooltip and in a line below.
    listen->setEnabled(hasAudio);
    if (!hasAudio)
        listen->setToolTip(wordAudioMissingText);
    connect(listen, &QPushButton::clicked, this, [this, word] { detached(playWord(word), QStringLiteral("word audio")); });
    column->addWidget(listen, 0, Qt::AlignHCenter);
    if (!hasAudio) {
        QLabel* why = StyledText::label(wordAudioMissingText, quranStyle(palette.colors.textSecondary, 12, 18));
        why->setAlignment(Qt::AlignCenter);
        column->addWidget(why);
    }
    if (rule != QuranTajweedRule::none) {
        QColor chip = quranTajweedColor(quranTajweedRule(word.tanzilHafsText()), palette.isDark);
        chip.setAlphaF(0.15);
        auto* pill = new QuranPill(quranTajweedRuleName(rule), quranTajweedColor(rule, palette.isDark), chip, card);
        pill->setObjectName(QStringLiteral("quran-tajweed-chip"));
        column->addWidget(pill, 0, Qt::AlignHCenter);
    }
    if (word.translation && !word.translation->isEmpty()) {
        QLabel* meaning = StyledText::label(*word.translation, quranStyle(palette.colors.textPrimary, 14, 22), {}, {}, true);
        meaning->setTextFormat(Qt::PlainText);
        meaning->setAlignment(Qt::AlignCenter);
        column->addWidget(meaning);
    }
    QLabel* key = StyledText::label(word.verseKey, quranStyle(palette.colors.textSecondary, 12, 18));
    key->setAlignment(Qt::AlignCenter);
    column->addWidget(key);
    co_await showCappedSheet(this, card, 0.8);
}

// Pronounces a word on a player separate from the recitation. With no address or no player it
// returns quietly, and a failure is logged without a message to the user.
QCoro::Task<> QuranTranslationScreen::playWord(QuranWord word)
{
    const QUrl url = quranWordAudioUrl(_services.wordAudioUrl, word.verseKey, word.position);
    if (url.isEmpty() || !_services.wordPlayer)
        co_return;
    QPointer<QuranTranslationScreen> self(this);
    try {
        // Silences the word before it while the new one loads.
        _services.wordPlayer->stop();
        QList<QUrl> items;
        items << url;
        co_await _services.wordPlayer->setPlaylist(items);
        // The word player goes with the screen.
        if (!self)
            co_return;
        _services.wordPlayer->play();
    } catch (...) {
        consolePrint(QStringLiteral("Word pronunciation error: ") + GuardedZone::describe(std::current_exception()));
    }
}

// Brings the screen in line with the members. It may be called after any change: it shows the
// spinner, the retry button or the ayah, and it is where the state of the focus view is put
// together.
void QuranTranslationScreen::_rebuild()
{
    // The loads started in the constructor can finish before the first show. Their calls end here,
    // and showEvent calls again.
    if (!_shown)
        return;
    const QuranPalette palette = QuranPalette::of(this);
    setAutoFillBackground(true);
    QPalette background = this->palette();
    background.setColor(QPalette::Window, palette.colors.background);
    setPalette(background);
    const std::optional<QuranVerse> verse = currentVerse();
    // Loading is tested first inside, so a retry shows the spinner, not the old error.
    if (_loading || _error || !verse) {
        retireLayoutItems(_column);
        // The focus view was retired with the layout. The null pointer makes the next call with a
        // verse build a new one.
        _focus = nullptr;
        if (_loading) {
            _column->addWidget(new DesktopSpinner(palette.colors.primary, this), 1, Qt::AlignCenter);
        } else {
            auto* retry = new QPushButton(_error.value_or(QStringLiteral("Retry")), this);
            retry->setObjectName(QStringLiteral("quran-reader-retry"));
            retry->setFlat(true);
            connect(retry, &QPushButton::clicked, this, [this] { detached(fetchData(), QStringLiteral("verse reader retry")); });
            _column->addWidget(retry, 1, Qt::AlignCenter);
        }
        return;
    }
    QuranFocusState state;
    state.verse = *verse;
    state.ayahCount = int(_verses.size());
    state.todayCount = _reading->todayCount();
    state.dailyGoal = _reading->progress().dailyGoal;
    state.title = _surahName;
    QString meaning;
    for (const Surah& surah : _surahs)
        if (surah.id == _chapter)
            meaning = surah.nameMeaning();
    // A verse without a juz number of its own, that is one below 1, gets it from its page.
    state.subtitle = meaning + QStringLiteral(" · Juz ")
        + QString::number(verse->juzNumber >= 1 ? verse->juzNumber : quranJuzForPage(verse->pageNumber));
    state.translationLabel = _translation.language + QStringLiteral(" · ") + _translation.name;
    state.elapsedLabel = _reading->elapsedLabel();
    state.reciterName = _selectedReciter ? _selectedReciter->name : defaultReciterLabel;
    state.playing = _isPlaying;
    state.loading = _audioLoading;
    // One flag for the view out of three causes: the model's own work, a move and a finish.
    state.busy = _reading->isBusy() || _moving || _finishing;
    state.bookmarked = _services.bookmarks->isBookmarked(verse->verseKey, QStringLiteral("quran_ayah"));
    state.repeating = _clip->repeats();
    state.showTranslation = _prefs.translationMode;
    state.wordByWord = _prefs.wordByWord;
    // The scale is relative to the default of 32: 16 gives 0.5 and 40 gives 1.25.
    state.arabicScale = _prefs.arabicFontSize / 32.0;
    state.error = _reading->error();
    state.recitationAvailable = isRecitationAvailable();
    state.hasPrevious = hasPrevious();
    // An existing view takes the new state and keeps its actions. These were bound once, so they
    // must read the members when they run and not capture values that change.
    if (_focus) {
        _focus->setState(std::move(state));
        return;
    }
    retireLayoutItems(_column);
    QPointer<QuranTranslationScreen> self(this);
    // Wraps a member coroutine as an action that does nothing once the screen is gone. The name is
    // kept as a plain pointer, so it must be a literal, as it is in the calls below.
    const auto run = [self](QCoro::Task<> (QuranTranslationScreen::*operation)(), const char* what) {
        return [self, operation, what] {
            if (self)
                detached((self.data()->*operation)(), QString::fromLatin1(what));
        };
    };
    QuranFocusActions actions;
    actions.back = [self] {
        if (self)
            if (Navigator* navigator = Navigator::of(self))
                navigator->maybePop();
    };
    actions.readingSettings = run(&QuranTranslationScreen::showReadingOptions, "reading options");
    actions.openMushaf = run(&QuranTranslationScreen::openMushaf, "tracked mushaf");
    actions.bookmark = run(&QuranTranslationScreen::toggleBookmark, "bookmark");
    actions.dailyGoal = run(&QuranTranslationScreen::editGoal, "goal");
    actions.listen = run(&QuranTranslationScreen::listenAyah, "listen to ayah");
    actions.repeat = [self] {
        if (self)
            self->toggleRepeat();
    };
    actions.ayahActions = run(&QuranTranslationScreen::showAyahActions, "ayah actions");
    actions.exploreWords = run(&QuranTranslationScreen::exploreWords, "word sheet");
    actions.playPause = run(&QuranTranslationScreen::togglePlay, "play");
    actions.chooseReciter = run(&QuranTranslationScreen::chooseReciter, "reciter sheet");
    actions.openFullPlayer = run(&QuranTranslationScreen::openFullPlayer, "full player");
    actions.readNext = run(&QuranTranslationScreen::readNext, "read next");
    actions.finish = run(&QuranTranslationScreen::finishSession, "finish session");
    actions.previous = [self] {
        // Asked at the tap, because the first ayah may have been reached since the view was last
        // given its state.
        if (self && self->hasPrevious())
            detached(self->previous(), QStringLiteral("previous ayah"));
    };
    _focus = new QuranFocusView(std::move(state), std::move(actions), this);
    _column->addWidget(_focus);
}
