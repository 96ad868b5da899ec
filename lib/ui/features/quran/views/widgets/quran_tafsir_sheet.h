#pragma once

#include "data/services/quran_tafsir_service.h"
#include "domain/models/quran_text.h"
#include "ui/core/widgets/app_sheet.h"
#include "ui/features/quran/views/widgets/quran_kit.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

// What the commentary part of a tafsir sheet shows.
enum class TafsirBodyState { notSetUp, waiting, failed, loaded };

// The commentary of one ayah at a time among a list, with its Arabic text,
// translation and the reader's note; steps to the previous and next ayah and
// switches between the nine sources. Two looks: the shared sheet of the ayah
// tools, and the verse reader's own sheet.
class QuranTafsirSheet final : public DraggableSheet {
    Q_OBJECT
public:
    enum class Look { shared, verseReader };
    using NoteLookup = std::function<QString(const QString& verseKey)>;

    QuranTafsirSheet(Look look, std::shared_ptr<QuranTafsirService> service, QList<QuranVerse> verses, int index,
        NoteLookup noteFor, QuranPalette palette, int sourceId, QWidget* parent = nullptr);

    int index() const { return _index; }
    const QuranVerse& shownVerse() const { return _verses.at(_index); }
    const QuranTafsirSource& source() const { return quranTafsirSourceById(_sourceId); }
    TafsirBodyState bodyState() const { return _state; }
    QString commentary() const { return _commentary; }

    void showPrevious();
    void showNext();
    void reload();
    void setSourceId(int id);
    // Opens the source picker over the sheet.
    QCoro::Task<> chooseSource();

    static inline const QString failedText = QStringLiteral("Could not load tafsir. Check your connection.");
    static inline const QString readerFailedText
        = QStringLiteral("Tafsir not available for this verse. Please check your internet connection.");

signals:
    void sourceChanged(int sourceId);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> _fetch(quint64 generation, QString verseKey, QuranTafsirSource source);
    void _rebuild();
    QWidget* _header();
    QWidget* _body();
    QWidget* _footer();
    QColor _accent() const;

    Look _look;
    std::shared_ptr<QuranTafsirService> _service;
    QList<QuranVerse> _verses;
    int _index = 0;
    NoteLookup _noteFor;
    QuranPalette _palette;
    int _sourceId;
    TafsirBodyState _state = TafsirBodyState::waiting;
    QString _commentary;
    quint64 _generation = 0;
    QVBoxLayout* _column;
    QScrollArea* _scroll = nullptr;
};

// The shared sheet: opens at 78 % (45 % to 95 %) on `verse` among `verses`
// (the first when it is not among them). Completes when it is closed.
QCoro::Task<> showQuranTafsirSheet(QWidget* context, QuranTafsirSheet::NoteLookup noteFor, QuranPalette palette,
    std::shared_ptr<QuranTafsirService> service, QuranVerse verse, QList<QuranVerse> verses);

// The verse reader's sheet: opens at 75 % (40 % to 95 %) on `verses[index]`;
// `sourceId` is the screen's choice, updated when the reader picks another source.
QCoro::Task<> showQuranTafsirReaderSheet(QWidget* context, QList<QuranVerse> verses, int index,
    QuranTafsirSheet::NoteLookup noteFor, QuranPalette palette, std::shared_ptr<QuranTafsirService> service,
    std::shared_ptr<int> sourceId);
