#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>

class QuranBrowser;
class QuranHomeViewModel;
class QVBoxLayout;

// The Quran home: links to bookmarks, progress and study, "Continue reading"
// at the latest stopping point, and the passage browser. Everything opened
// from here opens in free reading.
class QuranSurahListScreen final : public QWidget {
    Q_OBJECT
public:
    static inline const QString stopOpenError = QStringLiteral("Could not open your stopping point. Please retry.");

    explicit QuranSurahListScreen(QWidget* parent = nullptr);
    ~QuranSurahListScreen() override;

    QuranHomeViewModel* model() const { return _model; }
    QuranBrowser* browser() const { return _browser; }
    // The continue card, when one is shown.
    QWidget* continueCard() const { return _card; }

    // Opens the free reader at the stop's verse key.
    QCoro::Task<> openStop(QString verseKey);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _build();
    void _syncCard();

    QuranHomeViewModel* _model;
    QVBoxLayout* _outer;
    bool _built = false;
    QWidget* _cardSlot = nullptr;
    QWidget* _card = nullptr;
    QuranBrowser* _browser = nullptr;
    QString _cardKey;
};
