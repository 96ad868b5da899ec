#pragma once

#include "ui/features/about/views/legal_page.h"

// The privacy policy: what this build keeps, where it goes and why.
class PrivacyPolicyScreen final : public LegalPage {
    Q_OBJECT
public:
    explicit PrivacyPolicyScreen(QWidget* parent = nullptr);
    static QList<Section> content();
};
