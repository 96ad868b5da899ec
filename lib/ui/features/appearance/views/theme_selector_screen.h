#pragma once

#include "screens/phone_page_kit.h"

#include <QPointer>

class ThemeProvider;

// The theme gallery: a tap previews a theme app-wide (both windows) without
// storing it; "Apply Theme" stores it; Cancel, Esc or leaving any other way
// drops the preview. Pops with true after applying, false after cancelling.
class ThemeSelectorScreen final : public PhonePage {
    Q_OBJECT
public:
    static inline const QStringList signatureIds{
        QStringLiteral("emerald_mihrab"), QStringLiteral("midnight_kaaba"), QStringLiteral("verse_ink")};

    explicit ThemeSelectorScreen(QWidget* parent = nullptr);
    ~ThemeSelectorScreen() override;

    QString selectedThemeId() const;
    QString originalThemeId() const;
    bool hasPendingChanges() const { return selectedThemeId() != originalThemeId(); }
    QWidget* bottomBar() const { return _bottomBar; }

    void selectTheme(const QString& id);
    void applyTheme();
    void cancelSelection();

protected:
    void build(QVBoxLayout* body, const AppThemeColors& colors) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ThemeProvider* _themeProvider();
    void _close(bool applied);

    QPointer<ThemeProvider> _provider;
    QString _selectedThemeId;
    QString _originalThemeId;
    QWidget* _bottomBar = nullptr;
    bool _closing = false;
};
