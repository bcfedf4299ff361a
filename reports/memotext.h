#pragma once

#include <QList>
#include <QString>

// The text of a memo view, split once into literal runs and bracketed expressions so that values filled
// in later (a report line holding "[Page#]") are never read as expressions themselves.
class MemoText
{
public:
    enum class Kind { Literal, SingleLine, PageNumber, TotalPages, Date, Time, VerificationCode, Unknown };

    struct Segment
    {
        Kind kind;
        QString text;
    };

    struct Values
    {
        QString singleLine;
        int page = 0;
        int totalPages = 0;
        QString date;
        QString time;
        // The code that finds and checks the report's sealed run record; empty when it has none.
        QString verificationCode;
    };

    MemoText() = default;
    static MemoText parse(const QString &raw);

    QString evaluate(const Values &values) const;
    const QList<Segment> &segments() const { return m_segments; }

private:
    QList<Segment> m_segments;
};
