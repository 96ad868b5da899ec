#pragma once

#include "screens/phone_page_kit.h"

#include <QUrl>

// The product's page: name, tagline and installed version, its story, the
// people who build it, credits, contact and the legal pages.
class AboutScreen final : public PhonePage {
    Q_OBJECT
public:
    // The maker named on the page and in the rights line.
    static inline const QString maker = QStringLiteral("Quillmark");

    explicit AboutScreen(QWidget* parent = nullptr);

    // "v" and the version name without its build number; "v1.0" without one.
    static QString versionPill(const QString& applicationVersion);
    // Only https addresses that pass the shared address check, and mailto with
    // an address, are opened; anything else, or a refusal, shows "Could not open link".
    void openLink(const QUrl& address);
    static bool isOpenable(const QUrl& address);
    QString rightsLine() const;

protected:
    void build(QVBoxLayout* body, const AppThemeColors& colors) override;
};
