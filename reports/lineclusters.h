#pragma once

#include <QGlyphRun>
#include <QList>
#include <QString>

#include <vector>

class QTextLine;

// Which characters each glyph of a laid-out line was shaped from. Glyphs and characters that shaping tied
// together (a ligature, a reordered vowel sign, a letter drawn as several glyphs) form one cluster; a cluster
// of one glyph can be named by the font's character map, any other needs its text stated beside the glyphs.
struct LineClusters
{
    // Per run, per glyph: the cluster, or -1 for a glyph drawn for no character.
    std::vector<std::vector<int>> clusterOf;
    // Per cluster: its characters in logical order, and how many glyphs draw it.
    std::vector<QString> text;
    std::vector<int> glyphCount;
};

// `text` is the text of the line's layout; `runs` are line.glyphRuns().
LineClusters lineClusters(const QTextLine &line, const QString &text, const QList<QGlyphRun> &runs);
