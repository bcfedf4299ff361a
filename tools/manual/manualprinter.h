#pragma once

#include <QString>

class ManualDocument;
class QPdfWriter;

// Lays the manual out on the writer's pages, fills the contents with the pages its headings fall on and
// prints every page with its number in the footer.
class ManualPrinter
{
public:
    explicit ManualPrinter(QPdfWriter &writer);

    // The width of the text area in 96-per-inch units, for sizing pictures before the layout.
    qreal contentWidth() const;
    // False when the writer cannot be painted on.
    bool print(ManualDocument &manual, const QString &footerTitle);

private:
    QPdfWriter &m_writer;
};
