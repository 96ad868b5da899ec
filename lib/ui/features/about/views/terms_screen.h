/*
 * Declares the terms page, a LegalPage filled with fixed sections.
 */
#pragma once

#include "ui/features/about/views/legal_page.h"

// The terms of service.
class TermsScreen final : public LegalPage {
    Q_OBJECT
public:
    explicit TermsScreen(QWidget* parent = nullptr);
    static QList<Section> content();
};
