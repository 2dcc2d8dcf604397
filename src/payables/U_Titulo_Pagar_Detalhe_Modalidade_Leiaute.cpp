// The field layouts of a boleto's code: the issuing bank's bar-code type says which column of
// the payment instruction takes which characters of the bar code or of the typed line. The
// code is cut into the row by them, and the field grid shows the type's fields with the
// row's values so that the user can correct them before saving. The issuing bank's edits
// beside the code bring the bank's name and its default type.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade_Controles.h"

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/Rotinas.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/FormatSettings.h"
#include "platform/data/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <cmath>
#include <memory>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

QString L(const char* s) { return QString::fromUtf8(s); }

bool emEdicao(const data::DataSet* ds)
{
    return ds && (ds->State() == data::DataSetState::Edit || ds->State() == data::DataSetState::Insert);
}

// A number as "0.##" writes it: no thousands, at most two decimals, no trailing zeros.
QString formato(double v)
{
    // 12.5 becomes "12.50" and then "12.5"; 100 becomes "100.00", then "100." and "100". The test
    // for the point ends the trimming there, so the zeros of 100 itself survive.
    QString t = QString::number(v, 'f', 2);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.')))) t.chop(1);
    return t;
}

// What the field grid shows of a numeric column: an amount with its two decimals after the
// session's decimal separator (123,45), any other number as "0.##" writes it.
QString valorNaGrade(const data::Field& f)
{
    // VALOR_DOCUMENTO alone keeps both decimals: 100 shows as 100,00 with a comma separator, while
    // another numeric column shows 100.
    if (f.FieldName().compare(QStringLiteral("VALOR_DOCUMENTO"), Qt::CaseInsensitive) != 0) return formato(f.AsFloat());
    return QString::number(f.AsFloat(), 'f', 2).replace(QLatin1Char('.'), data::formatSettings().decimalSeparator);
}

// The grid's text back into a numeric column: as the grid shows it (with the session's decimal
// separator) or as a plain number.
void poeNumeroDaGrade(data::Field& f, const QString& texto)
{
    const QString t = texto.trimmed();
    // With a comma as separator "123,45" is parsed here and stored as 123.45. Text without the
    // separator, or text that does not parse and comes back as NaN, goes to the field as a string.
    if (t.contains(data::formatSettings().decimalSeparator)) {
        const double v = Rotinas::TextoParaReal(t, std::nan(""));
        if (!std::isnan(v)) {
            f.SetAsFloat(v);
            return;
        }
    }
    f.SetAsString(t);
}

using modalidade::pesquisa;

// A missing or currently unfocusable control is skipped, since making it the active one would not
// work.
void foca(ui::Form& form, QWidget* w)
{
    if (w && ui::canFocus(w)) form.SetActiveControl(w);
}

const char* const kSemBanco = "Informe o banco do fornecedor/pagamento para continuar!";

}  // namespace

// Returns 0 when the bank has no type marked as default, which the caller tests with > 0. The cast
// to an integer writes the code into the SQL as whole digits, without a decimal part or exponent.
double TF_Titulo_Pagar_Detalhe_Modalidade::BuscaTipoCodBarPadrao(double Banco)
{
    std::unique_ptr<data::Query> q;
    U_NORVA::AbreConsulta(q, QStringLiteral("SELECT ID_TIPO_CODBAR FROM NORVA_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = %1 "
                                            "AND CODIGO_BARRA_PADRAO = 1")
                                 .arg(qint64(Banco)));
    return q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("ID_TIPO_CODBAR")).AsFloat();
}

// Cuts the typed code into the row's columns by the configuration of the current type and layout.
// The code's length is checked before any column is touched.
void TF_Titulo_Pagar_Detalhe_Modalidade::SetarCodBarraBoleto()
{
    TAbaCodBar* a = AbaCodBarModalidade();
    if (!a) return;
    // The digits only: a typed line shows grouped as it is printed.
    const QString texto = LimpaCodigoDigitado(a->edit->Text());
    // Leaves before the guard below exists, so an empty code or a lone "!" does not rebuild the
    // grid.
    if (texto.isEmpty() || texto == QLatin1String("!")) return;
    // Rebuilds the grid from its destructor, so each later exit, early returns included, ends with
    // the grid showing what the row now holds.
    struct Reconstroi {
        TF_Titulo_Pagar_Detalhe_Modalidade* f;
        ~Reconstroi() { f->MontaGridCamposBoleto(); }
    } reconstroi{this};

    data::Query q;
    // posicao_maxima is the last character any field needs: a field at position 20 with size 25
    // reaches 20 + 25 - 1 = 44. Tipo is the index chosen in the layout control, and Ordem fixes
    // the order in which pieces are joined.
    q.SQL.SetText(QStringLiteral("Select /*PRG #6018 */ C.* , MAX(C.posicao + C.tamanho - 1) over() posicao_maxima   "
                                 "From norva_fin.V_Config_Boleto C  Where C.Id_Tipo_CodBar = :Id_Tipo_CodBar    "
                                 "and Tipo             = :Tipo  Order By Ordem"));
    q.ParamByName(QStringLiteral("Id_Tipo_CodBar")).SetAsFloat(campo("ID_TIPO_CODBAR").AsFloat());
    q.ParamByName(QStringLiteral("Tipo")).SetAsInteger(a->layout->ItemIndex());
    q.Open();
    if (q.IsEmpty()) return;
    const int maxima = q.FieldByName(QStringLiteral("posicao_maxima")).AsInteger();
    // Stops before the clearing, so a code of 43 digits against a maximum of 44 leaves the row's
    // earlier values in place.
    if (texto.size() < maxima) {
        ui::MessageDlg(L("Atenção! Quantidade de dígitos do Código de Barra é insuficiente para a parametrização desse banco!\n"
                         "Existem campos parametrizados que vão até a posição %1 e o código de barras informado possui apenas %2 posições.")
                           .arg(maxima)
                           .arg(texto.size()),
                       ui::MsgDlgType::Error, ui::mbOK);
        return;
    }
    if (!emEdicao(MainTable)) MainTable->Edit();
    // Every configured column starts empty, so that a code entered again replaces the pieces.
    for (q.First(); !q.Eof(); q.Next()) campo(q.FieldByName(QStringLiteral("NOME_CAMPO")).AsString().toLatin1().constData()).Clear();
    for (q.First(); !q.Eof(); q.Next()) {
        data::Field& f = MainTable->FieldByName(q.FieldByName(QStringLiteral("NOME_CAMPO")).AsString());
        // POSICAO counts from 1 and mid() from 0: position 1 with size 3 takes characters 0 to 2.
        const QString pedaco = texto.mid(q.FieldByName(QStringLiteral("POSICAO")).AsInteger() - 1,
                                         q.FieldByName(QStringLiteral("TAMANHO")).AsInteger());
        const bool numero = f.DataType() == data::FieldType::Float || f.DataType() == data::FieldType::Integer;
        // The first piece of a column is stored and later ones are appended, so a column
        // configured twice with "12" and then "345" ends as "12345". This relies on the clearing
        // pass above.
        if (f.IsNull() || f.AsString().isEmpty()) {
            if (f.FieldName().compare(QStringLiteral("VALOR_DOCUMENTO"), Qt::CaseInsensitive) == 0) {
                bool ok = false;
                const double v = pedaco.toDouble(&ok);
                if (!ok) throw data::ConversionError(L("'%1' não é um valor válido").arg(pedaco));
                // The code carries the amount in cents without a separator: "0000012345" is 12345,
                // stored as 123.45.
                f.SetAsFloat(v / 100);
            } else {
                f.SetAsString(pedaco);
            }
        } else {
            // A numeric column is turned back into plain digits before the next piece is joined,
            // so 12 is extended as "12" and not as "12.00".
            f.SetAsString((numero ? formato(f.AsFloat()) : f.AsString()) + pedaco);
        }
    }
}

// Rebuilds the field grid as a query made of one SELECT per configured field, holding its
// description, the row's current value and the column name.
void TF_Titulo_Pagar_Detalhe_Modalidade::MontaGridCamposBoleto()
{
    TAbaCodBar* a = AbaCodBarModalidade();
    if (!a || campo("ID_TIPO_CODBAR").IsNull()) return;
    data::Query pares;
    // DISTINCT makes a column that is cut from several pieces under one description appear once.
    pares.SQL.SetText(QStringLiteral("SELECT /*PRG #6018 */ DISTINCT DESCRICAO, NOME_CAMPO FROM norva_fin.V_Config_Boleto "
                                     "WHERE NVL(ID_TIPO_CODBAR, 0) = :ID_TIPO_CODBAR AND TIPO = :TIPO"));
    pares.ParamByName(QStringLiteral("ID_TIPO_CODBAR")).SetAsFloat(campo("ID_TIPO_CODBAR").AsFloat());
    pares.ParamByName(QStringLiteral("TIPO")).SetAsInteger(a->layout->ItemIndex());
    pares.Open();
    // Closed before the empty test, so a type without fields leaves an empty grid rather than the
    // fields of the previous type.
    Q_Grid.Close();
    if (pares.IsEmpty()) return;
    // One row per field from the template; the texts go in as parameters, never as SQL.
    QStringList linhas;
    std::vector<std::pair<QString, QString>> valores;
    int i = 0;
    for (pares.First(); !pares.Eof(); pares.Next(), ++i) {
        const QString nome = pares.FieldByName(QStringLiteral("NOME_CAMPO")).AsString();
        const data::Field& f = MainTable->FieldByName(nome);
        const bool numero = f.DataType() == data::FieldType::Float || f.DataType() == data::FieldType::Integer;
        // An empty text goes in as one blank; SetaValorCampoBoleto trims it away again when
        // copying back.
        const QString valor = numero ? valorNaGrade(f) : f.AsString().isEmpty() ? QStringLiteral(" ") : f.AsString();
        QString linha = SQL_Boleto;
        // The quotes are part of the text replaced; left in place they would turn the parameter
        // name into a literal. The index keeps the names apart between rows.
        linha.replace(QStringLiteral("'/*DESCRICAO_CAMPO*/'"), QStringLiteral(":DESCRICAO_CAMPO%1").arg(i));
        linha.replace(QStringLiteral("'/*VALOR_CAMPO*/'"), QStringLiteral(":VALOR_CAMPO%1").arg(i));
        linha.replace(QStringLiteral("'/*NOME_CAMPO*/'"), QStringLiteral(":NOME_CAMPO%1").arg(i));
        linhas << linha;
        // Each field takes two entries: 2j holds description and value, 2j + 1 the column name.
        // Field 1 therefore sits at 2 and 3.
        valores.push_back({pares.FieldByName(QStringLiteral("DESCRICAO")).AsString(), valor});
        valores.push_back({nome, QString()});
    }
    // The text has to be complete before the loop below, since the parameters it fills are named
    // in it. UNION ALL keeps rows that happen to be equal.
    Q_Grid.SQL.SetText(linhas.join(QStringLiteral(" UNION ALL ")));
    for (int j = 0; j < i; ++j) {
        Q_Grid.ParamByName(QStringLiteral("DESCRICAO_CAMPO%1").arg(j)).SetAsString(valores[std::size_t(2 * j)].first);
        Q_Grid.ParamByName(QStringLiteral("VALOR_CAMPO%1").arg(j)).SetAsString(valores[std::size_t(2 * j)].second);
        Q_Grid.ParamByName(QStringLiteral("NOME_CAMPO%1").arg(j)).SetAsString(valores[std::size_t(2 * j + 1)].first);
    }
    Q_Grid.Open();
}

// Carries the user's corrections from the grid back into the row, either the current line or all
// of them. It needs a row already being edited and does nothing otherwise.
void TF_Titulo_Pagar_Detalhe_Modalidade::SetaValorCampoBoleto(bool todosCampos)
{
    if (!emEdicao(MainTable) || !Q_Grid.Active() || Q_Grid.IsEmpty()) return;
    auto copia = [this] {
        const QString nome = Q_Grid.FieldByName(QStringLiteral("NOME_CAMPO")).AsString();
        if (nome.isEmpty()) return;
        data::Field& f = MainTable->FieldByName(nome);
        const QString texto = Q_Grid.FieldByName(QStringLiteral("VALOR_CAMPO")).AsString().trimmed();
        if (f.DataType() == data::FieldType::Float || f.DataType() == data::FieldType::Integer) poeNumeroDaGrade(f, texto);
        else f.SetAsString(texto);
    };
    // Posts a cell still being edited first; the line's pending change belongs to what is copied,
    // and moving through the grid needs a settled row.
    if (Q_Grid.State() != data::DataSetState::Browse) Q_Grid.Post();
    if (!todosCampos) {
        copia();
        return;
    }
    for (Q_Grid.First(); !Q_Grid.Eof(); Q_Grid.Next()) copia();
    // The full pass leaves the grid on its last field, not on the one the user was at.
    Q_Grid.Last();
}

// Aborting refuses new lines: each grid line stands for a configured column, and one typed by the
// user would have no column name to copy to.
void TF_Titulo_Pagar_Detalhe_Modalidade::Q_GridBeforeInsert(data::DataSet&) { throw data::Abort(); }

// ---- the type and the issuing bank of a boleto sub-tab ----

void TF_Titulo_Pagar_Detalhe_Modalidade::TipoCodBarExit(TAbaCodBar& Aba)
{
    if (!MainTable || !MainTable->Active()) return;
    // Types belong to a bank, so without one the type cannot be looked up. The abort also stops
    // the handler that called this one.
    if (campo("CODIGO_BANCO_FORNECEDOR").IsNull()) {
        ui::application().MessageBox(L(kSemBanco), L(".:: Advertência ::."), ui::MB_OK | ui::MB_ICONWARNING);
        foca(*this, Aba.bancoFornecedor);
        throw data::Abort();
    }
    if (Aba.nomeTipoCodBar) {
        // An abort passes through on any tab. Other failures are swallowed on tabs with listaFixa,
        // where the name is left as it was and the grid is still built.
        try {
            const QVariant nome = campo("ID_TIPO_CODBAR").IsNull()
                                      ? QVariant()
                                      : U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.TIPO_CODBAR"), QStringLiteral("DESCRICAO"),
                                                            QStringLiteral("Id_Tipo_CodBar"), QStringLiteral("Codigo_Banco = :banco"),
                                                            campo("ID_TIPO_CODBAR").AsVariant(),
                                                            {{QStringLiteral("banco"), campo("CODIGO_BANCO_FORNECEDOR").AsFloat()}});
            Aba.nomeTipoCodBar->SetCaption(nome.toString());
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception&) {
            if (!Aba.listaFixa) throw;
        }
    }
    MontaGridCamposBoleto();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::PsqTipoCodBarClick(TAbaCodBar& Aba)
{
    foca(*this, Aba.tipoCodBar);
    // On bank 1's sub-tab the search does not open without a supplier bank; the focus goes to that
    // edit instead.
    if (Aba.banco == 1 && campo("CODIGO_BANCO_FORNECEDOR").IsNull()) {
        foca(*this, Aba.bancoFornecedor);
        return;
    }
    const QVariant v = pesquisa(L("SELECT /*PRG #6018 */ descricao \"Descrição\", id_tipo_codbar \"Código\" FROM NORVA_FIN.TIPO_CODBAR "
                                  "WHERE codigo_banco = %1 AND UPPER(descricao) LIKE UPPER(:wordsearch)")
                                    .arg(qint64(campo("CODIGO_BANCO_FORNECEDOR").AsFloat())),
                                2, true);
    // Null means the search was given up; leaving here keeps the row out of editing.
    if (v.isNull()) return;
    if (!emEdicao(MainTable)) MainTable->Edit();
    campo("ID_TIPO_CODBAR").SetAsVariant(v);
    // Called by hand because the type was set from code; it brings the name and the new type's
    // fields.
    TipoCodBarExit(Aba);
}

// Refreshes the bank's name, then decides whether the bank's default bar-code type replaces the
// row's.
void TF_Titulo_Pagar_Detalhe_Modalidade::BancoFornecedorBoletoExit(TAbaCodBar& Aba)
{
    if (!MainTable || !MainTable->Active()) return;
    const data::Field& banco = campo("CODIGO_BANCO_FORNECEDOR");
    if (Aba.nomeBanco) {
        try {
            const QVariant nome = banco.IsNull() ? QVariant()
                                                 : U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.BANCO"), QStringLiteral("NOME"),
                                                                       QStringLiteral("CODIGO_BANCO"), QString(), banco.AsVariant());
            Aba.nomeBanco->SetCaption(nome.toString());
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception&) {
            if (!Aba.listaFixa) throw;
        }
        // Only the CNAB 240 sub-tab of 237 reports a bank without a name; the warning moves the
        // focus but does not stop the steps below.
        if (Aba.banco == 237 && Aba.cnab240 && Aba.nomeBanco->Caption().isEmpty() && !banco.IsNull()) {
            ui::MessageDlg(L("Banco não encontrado. Verifique!"), ui::MsgDlgType::Error, ui::mbOK);
            foca(*this, Aba.bancoFornecedor);
        }
    }
    // The bank's default type comes with a bank other than the one the row was shown with,
    // or into a row without a type.
    const bool novo = !Aba.bancoFornecedor->Text().trimmed().isEmpty() && banco.AsFloat() != NovoCodBanco;
    // With NovoCodBanco at 1 and a type in the row, leaving the edit at 1 keeps that type;
    // changing it to 237 goes on to look for 237's default.
    if (!novo && !campo("ID_TIPO_CODBAR").IsNull()) {
        TipoCodBarExit(Aba);
        return;
    }
    const double padrao = BuscaTipoCodBarPadrao(banco.AsFloat());
    // Remembered so that leaving the edit again with the same bank does not replace a type the
    // user has meanwhile picked by hand.
    NovoCodBanco = banco.AsFloat();
    if (padrao > 0) {
        if (!emEdicao(MainTable)) MainTable->Edit();
        campo("ID_TIPO_CODBAR").SetAsFloat(padrao);
        TipoCodBarExit(Aba);
    }
    // Also reached when the bank has no default, in which case the type already in the row, if
    // there is one, stays.
    TipoCodBarExit(Aba);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::PsqBancoBoletoClick(TAbaCodBar& Aba)
{
    foca(*this, Aba.bancoFornecedor);
    const QVariant v = pesquisa(L("SELECT /*PRG #6018 */ NOME \"Nome\", CODIGO_BANCO \"Código\" FROM NORVA_FIN.BANCO "
                                  "WHERE UPPER(NOME) LIKE UPPER(:wordsearch)"),
                                2, true);
    if (v.isNull()) return;
    if (!emEdicao(MainTable)) MainTable->Edit();
    // Set from code, so the exit handler is run next to bring the name and default type as if the
    // bank had been typed.
    campo("CODIGO_BANCO_FORNECEDOR").SetAsVariant(v);
    BancoFornecedorBoletoExit(Aba);
}

}  // namespace payables
