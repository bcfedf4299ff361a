#pragma once

#include <QByteArray>
#include <QString>

// The two last-report files of the program folder: "lastreport_verbose.txt", then "lastreport_terse.txt",
// ASCII ('?' for any other character), every line ended by CR LF, each replacing the previous run's file.
// The reports come as the views keep them: UTF-8, CR LF after every line.
// False as soon as one cannot be written, with error naming the file and the reason; the other is then
// not attempted, and a file that could not be written keeps its previous content.
bool saveLastReports(const QString &programFolder, const QByteArray &verboseText, const QByteArray &terseText,
                     QString *error = nullptr);
