#pragma once
// The expedition file of a shipped note in the layout its customer asked for: the field
// formats (some through the database's own formatting) and the six writers: text with ","
// ("T"), ";" ("P") or "|" ("I") between the columns, fixed width ("F"), CSV ("E") and JSON
// ("J").

#include "platform/data/DataSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace edoc_manager::expedicao {

namespace data = platform::data;

// The file's extension for a kind letter; empty for a letter no writer knows.
QString extensao(QChar tipo);

// The whole file of the data rows, one line per row, the columns named and formatted by the
// layout (`formatos`: the format of each column, in column order). Text kinds are written in
// Windows-1252 with CR LF line ends, JSON in UTF-8. An unknown kind gives nothing. A column
// that cannot be formatted raises, with `campoAtual` left as its number, " - " and its name.
QByteArray gravarArquivo(data::DataSet& dados, QChar tipo, const QStringList& formatos, QString& campoAtual);

// The database's formatters: a number by a "9"/"0" mask (a "," in the mask is the decimal
// comma); a "dd/mm/yyyy hh24:mi:ss" text by a date mask; a text padded with blanks or cut to
// the mask's length.
QString formatarNumeroCampo(const QString& mascara, const data::Value& valor);
QString formatarDataHoraCampo(const QString& texto, const QString& mascara);
QString completarTextoCampo(const QString& mascara, const QString& valor);

}  // namespace edoc_manager::expedicao
