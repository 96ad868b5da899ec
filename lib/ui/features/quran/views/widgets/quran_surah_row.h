#pragma once

#include "domain/models/quran_text.h"

#include <QAbstractButton>

#include <functional>

// One surah of the Quran lists: number, transliterated name, meaning and ayah
// count, "Your stopping point" when marked, and the Arabic name on the right.
class QuranSurahRow final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int minimumRowHeight = 82;
    QuranSurahRow(Surah surah, bool stoppingPoint, std::function<void()> action, QWidget* parent = nullptr);

    const Surah& surah() const { return _surah; }
    bool isStoppingPoint() const { return _stoppingPoint; }
    // "<meaning> · <n> ayahs"
    static QString detailText(const Surah& surah);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Surah _surah;
    bool _stoppingPoint;
};

// A juz or page row of the browser: title, subtitle and a chevron.
class QuranBrowserRow final : public QAbstractButton {
    Q_OBJECT
public:
    QuranBrowserRow(QString title, QString subtitle, std::function<void()> action, QWidget* parent = nullptr);
    const QString& subtitle() const { return _subtitle; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _subtitle;
};
