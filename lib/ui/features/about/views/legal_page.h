#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

// One reading page of the legal texts: a dark header band with a faint Arabic
// word, a back arrow and the title, then the sections and the date they were
// last updated, in a column capped at 680 in wide windows.
class LegalPage : public QWidget {
    Q_OBJECT
public:
    struct Section {
        QString title;
        QString body; // blank lines between paragraphs, "• " before list items
    };
    static inline const QString lastUpdated = QStringLiteral("Last Updated: April 2026");

    LegalPage(const QString& title, double titleSize, const QString& watermark, double watermarkSize,
        QList<Section> sections, QWidget* parent = nullptr);

    const QList<Section>& sections() const { return _sections; }
    QScrollArea* scrollArea() const { return _scroll; }

    // The support address and the web site from the configuration (with
    // stand-ins when it names none), for the bodies that send people there.
    static QString supportEmail();
    static QString siteUrl();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _applyColours();

    QList<Section> _sections;
    QScrollArea* _scroll;
    QVBoxLayout* _column;
};
