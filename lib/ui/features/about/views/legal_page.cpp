/*
 * Shows a titled document as a fixed header band over one scrolling column of headed sections. The
 * constructor builds every label once, without colours, and gives each kind an object name.
 * _applyColours() later finds the labels by those names and styles them, first at the end of
 * construction and again through the theme binding. resizeEvent() sets the column's side margins,
 * so text width follows the page.
 */
#include "ui/features/about/views/legal_page.h"

#include "engine/navigator.h"
#include "platform/env/dotenv.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_typography.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/max_width_body.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/core/widgets/theme_binding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The bar beside each heading, in the theme's primary colour.
class HeadingBar final : public QWidget {
public:
    HeadingBar() { setFixedSize(3, 15); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The colour is read at each paint and not stored, so a repaint is enough to pick up a new
        // theme.
        p.setBrush(ThemeProvider::of(this)->colors().primary);
        p.drawRoundedRect(rect(), 2, 2);
    }
};

} // namespace

QString LegalPage::supportEmail()
{
    const QString configured = DotEnv::current().value(QStringLiteral("SUPPORT_EMAIL")).trimmed();
    // The fallback is a phrase meant to be read inside a sentence, so the result is not always an
    // address and must not be used to build a link.
    return configured.isEmpty() ? QStringLiteral("the support address on our web site") : configured;
}

QString LegalPage::siteUrl()
{
    const QString configured = DotEnv::current().value(QStringLiteral("SITE_URL")).trimmed();
    // As with the e-mail, this may be words instead of an address.
    return configured.isEmpty() ? QStringLiteral("our web site") : configured;
}

LegalPage::LegalPage(const QString& title, double titleSize, const QString& watermark, double watermarkSize,
    QList<Section> sections, QWidget* parent)
    : QWidget(parent)
    , _sections(std::move(sections))
    , _scroll(new QScrollArea)
{
    // Makes the page paint its own background from the palette's Window colour, which
    // _applyColours() sets.
    setAutoFillBackground(true);
    auto* header = new AppHeaderBand(title, QString(), {QColor(0xFF10131C), QColor(0xFF1F2A44), QColor(0xFF3D4A6B)});
    header->setWatermark(watermark);
    header->setTopInset(10);
    StyledText::apply(header->titleLabel(), AppTypography::_base(700, titleSize), Qt::white);
    header->subtitleLabel()->hide();
    // The button's handler holds a guarded pointer, which turns null if the page is destroyed
    // first. The handler then does nothing, as it does when there is no navigator or no page to go
    // back to.
    QPointer<LegalPage> self(this);
    header->setLeading(AppHeaderBand::backButton([self] {
        if (Navigator* navigator = self ? Navigator::of(self) : nullptr; navigator && navigator->canPop())
            navigator->maybePop();
    }));
    Q_UNUSED(watermarkSize);

    auto* content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setSpacing(0);
    for (const Section& section : _sections) {
        auto* headingRow = new QHBoxLayout;
        headingRow->setSpacing(10);
        headingRow->addWidget(new HeadingBar, 0, Qt::AlignVCenter);
        auto* heading = new QLabel(section.title);
        // Plain text keeps characters such as "<" or "&" in a section as written, instead of
        // letting the label detect markup.
        heading->setTextFormat(Qt::PlainText);
        // This name is the link to _applyColours(), which searches for the same string; renaming
        // it in one place would leave the headings unstyled.
        heading->setObjectName(QStringLiteral("legalHeading"));
        heading->setWordWrap(true);
        headingRow->addWidget(heading, 1);
        _column->addLayout(headingRow);
        _column->addSpacing(10);
        auto* body = new QLabel(section.body);
        body->setTextFormat(Qt::PlainText);
        body->setObjectName(QStringLiteral("legalBody"));
        body->setWordWrap(true);
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        _column->addWidget(body);
        _column->addSpacing(24);
    }
    _column->addSpacing(24);
    auto* updated = new QLabel(lastUpdated);
    updated->setTextFormat(Qt::PlainText);
    updated->setObjectName(QStringLiteral("legalUpdated"));
    updated->setAlignment(Qt::AlignCenter);
    _column->addWidget(updated);
    _column->addSpacing(32);
    _column->addStretch();

    _scroll->setWidget(content);
    // The content follows the viewport's width, so the labels wrap. This matters because the
    // horizontal scroll bar is turned off and wider content could not be reached.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns background filling on for the widget it receives.
    // With both fills off, the page's own background shows through.
    content->setAutoFillBackground(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(header);
    outer->addWidget(_scroll, 1);
    new ThemeBinding(this, [this] { _applyColours(); });
    // Has to be the last step: the search for labels covers only descendants of the page, and they
    // become that once the scroll area is in the outer layout.
    _applyColours();
}

void LegalPage::_applyColours()
{
    const AppThemeColors colours = ThemeProvider::of(this)->colors();
    // Changes one role in a copy and sets it back, so the other palette colours stay as they are.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colours.background);
    setPalette(palette);
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("legalHeading")))
        StyledText::apply(label, AppTypography::_base(700, 17), colours.textPrimary);
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("legalBody")))
        StyledText::apply(label, AppTypography::_base(400, 14, 1.6), colours.textSecondary);
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("legalUpdated")))
        StyledText::apply(label, AppTypography::_base(400, 12), colours.textSecondary);
}

void LegalPage::resizeEvent(QResizeEvent* event)
{
    // 24 on every side, the column capped at 680 in wide windows.
    const QMarginsF insets = centeredInsetsForWidth(width(), 24, 24, 24);
    // The margins are set only here, not in the constructor; the resize event that comes before
    // the page is first shown supplies them.
    _column->setContentsMargins(insets.toMargins());
    QWidget::resizeEvent(event);
}
