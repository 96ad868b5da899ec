#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class Tween;
class AppButton;

// One frame of the "no connection" symbol at animation value t (0..1).
struct OfflineWifiFrame {
    std::array<double, 4> arcOpacity{};
    // How much of each cross stroke is drawn, 0..1.
    double firstStroke = 0;
    double secondStroke = 0;

    static OfflineWifiFrame at(double t);
};

// Paints the symbol on a W×H canvas.
class OfflineWifiPainter {
public:
    OfflineWifiPainter(QColor primary, QColor accent, double t);
    void paint(class QPainter& painter, const QSizeF& size) const;
    // A repaint is needed only when t moved.
    bool shouldRepaint(const OfflineWifiPainter& previous) const { return previous._t != _t; }

private:
    QColor _primary;
    QColor _accent;
    double _t;
};

// The friendly error state for content that could not be loaded.
class OfflineAnimation final : public QWidget {
    Q_OBJECT
public:
    explicit OfflineAnimation(std::function<void()> onRetry, const QString& title = {}, const QString& message = {},
        QWidget* parent = nullptr);

    void setColors(const QColor& primary, const QColor& accent);
    // The title's and message's colours, for pages on a dark background.
    void setTextColors(const QColor& title, const QColor& message);
    QString title() const;
    QString message() const;
    AppButton* retryButton() const { return _retry; }
    double wifiValue() const;
    double pulseValue() const;
    double fadeValue() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor _primary = QColor::fromRgba(0xFF0A4D4Eu);
    QColor _accent = QColor::fromRgba(0xFFB8941Fu);
    QWidget* _symbol = nullptr;
    QWidget* _column;
    QLabel* _title;
    QLabel* _message;
    AppButton* _retry;
    Tween* _wifiAnimation;
    Tween* _pulseAnimation;
    Tween* _fadeAnimation;
    bool _started = false;
};

// A piece of the content markup: text and whether it is bold.
struct MarkupSpan {
    QString text;
    bool bold = false;
    bool operator==(const MarkupSpan&) const = default;
};

// A titled block of long text, collapsed to four lines with a toggle.
class ExpandableContentSection final : public QWidget {
    Q_OBJECT
public:
    static constexpr int collapsedLines = 4;
    static constexpr int toggleThreshold = 220;

    ExpandableContentSection(const QString& title, const QString& content, const QColor& accentColor,
        const QColor& textColor, double fontSize, Qt::LayoutDirection direction = Qt::LeftToRight, bool isArabic = false,
        QWidget* parent = nullptr);

    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    bool hasToggle() const;
    QString toggleText() const;
    // Lines shown now (all when expanded).
    int visibleLineCount() const;
    bool isElided() const;

    // The markup rules: paragraphs, "•  " bullets, **bold**, fences dropped.
    static QList<MarkupSpan> parseMarkup(const QString& content);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Laid;
    Laid _layout(int width) const;

    QString _title;
    QString _content;
    QColor _accent;
    QColor _text;
    double _fontSize;
    Qt::LayoutDirection _direction;
    bool _isArabic;
    bool _expanded = false;
};

// The small gold "Founding Member" badge.
class FoundingMemberBadge final : public QWidget {
    Q_OBJECT
public:
    explicit FoundingMemberBadge(double fontSize = 10, bool compact = false, QWidget* parent = nullptr);

    void setCompact(bool compact);
    bool isExpanded() const { return _isExpanded; }
    bool showsText() const { return _isExpanded; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSizeF _targetSize(bool expanded) const;

    double _fontSize;
    bool _compact;
    bool _isExpanded;
    Tween* _size;
};
