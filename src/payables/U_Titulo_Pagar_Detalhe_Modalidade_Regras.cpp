// The payment-modality rows of a title as the title detail holds them: the query with what is
// read beside each row, the update object, the defaults of a new row, the checks before a
// post, and the tab's add, change and delete actions.

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

#include "framework/Rotinas.h"
#include "framework/U_NORVA.h"

#include "platform/data/DocumentText.h"
#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <cmath>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// The message texts in this file carry accents, so they are decoded as UTF-8; the plain ASCII
// column names go through fromLatin1 instead.
QString L(const char* s) { return QString::fromUtf8(s); }

// The columns a save writes, in the order of the table.
const char* const kColunas[] = {
    "ID_TITULO_PAGAR_MODALIDADE", "SEQUENCIAL_TITULO_PAGAR", "DESCRICAO_MODALIDADE", "VALOR", "MODALIDADE_PAGAMENTO",
    "CODIGO_BANCO_MODALIDADE", "RAZAO_SOCIAL_FAVORECIDO", "TIPO_PESSOA_FAVORECIDO", "CNPJ_CPF_FAVORECIDO",
    "CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR",
    "DIGITO_CONTA_FORNECEDOR", "TIPO_CONTA", "TIPO_DOCUMENTO", "CAMPO_LIVRE", "FINALIDADE_DOC", "FINALIDADE_TED",
    "COMP_TIPO_SERVICO", "CODIGO_COMPENSACAO", "INDICATIVO_FORMA_PAGAMENTO", "INSTRUCAO", "HORA_CONSULTA_SALDO",
    "CODIGO_FILIAL", "CODIGO_BARRA_BOLETO", "LINHA_DIGITAVEL_BOLETO", "DIGITO_CODIGO_BARRA", "FATOR_VENCIMENTO",
    "VALOR_DOCUMENTO", "MOEDA", "CARTEIRA", "NOSSO_NUMERO", "CODIGO_BANCO", "CODIGO_EMPRESA_LOCAL", "CODIGO_INDICE",
    "ID_TIPO_CODBAR", "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO", "CODIGO_RASTREAMENTO", "RECONHECIMENTO_DIVIDA",
    "CODIGO_MOTIVO_ALEGACAO", "TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE", "NOME_CONTRIBUINTE", "CODIGO_RECEITA_TRIBUTO",
    "NUMERO_REFERENCIA_TRIBUTO", "CODIGO_DIVIDA_ATIVA", "INSCRICAO_ESTADUAL", "NUMERO_PARCELA_NOTIFICACAO", "EXERCICIO",
    "VALOR_RECEITA_BRUTA_ACUMULADA", "VALOR_OUTRAS_ENTIDADES", "VALOR_HONORARIO", "ID_PARAMETRO_PAGAMENTO_INSS", "RENAVAM",
    "NOVO_RENAVAM", "UNIDADE_FEDERATIVA", "CODIGO_MUNICIPIO", "PLACA", "PAGAMENTO_FGTS", "ID_FGTS",
    "NUMERO_LACRE_CONECT_SOCIAL", "DIGITO_LACRE_CONECT_SOCIAL", "RAZAO_SOCIAL_PAGADOR", "TIPO_PESSOA_PAGADOR",
    "CNPJ_CPF_PAGADOR", "RAZAO_SOCIAL_SACADOR", "TIPO_PESSOA_SACADOR", "CNPJ_CPF_SACADOR", "TIPO_CHAVE", "CHAVE_PIX",
    "PIX_QRCODE"};

// Read with the row: the row's value, else the supplier's register, else its first active
// account (bank, agency, account and their digits).
const std::pair<const char*, const char*> kLidas[] = {
    {"CODIGO_BANCO_FORNECEDOR", "NVL(M.CODIGO_BANCO_FORNECEDOR, NVL(F.CODIGO_BANCO, CC.CODIGO_BANCO))"},
    {"CODIGO_AGENCIA_FORNECEDOR", "TO_CHAR(NVL(M.CODIGO_AGENCIA_FORNECEDOR, NVL(F.CODIGO_AGENCIA, CC.AGENCIA)))"},
    {"DIGITO_AGENCIA_FORNECEDOR", "NVL(M.DIGITO_AGENCIA_FORNECEDOR, NVL(F.DIGITO_AGENCIA, CC.DIGITO_AGENCIA))"},
    {"CONTA_CORRENTE_FORNECEDOR", "TO_CHAR(NVL(M.CONTA_CORRENTE_FORNECEDOR, NVL(F.CONTA_CORRENTE, CC.CONTA)))"},
    {"DIGITO_CONTA_FORNECEDOR", "NVL(M.DIGITO_CONTA_FORNECEDOR, NVL(F.DIGITO_CONTA_CORRENTE, CC.DIGITO_CONTA))"},
    {"TIPO_PESSOA_FAVORECIDO", "NVL(M.TIPO_PESSOA_FAVORECIDO, F.TIPO_PESSOA)"},
    {"TIPO_CHAVE", "NVL(M.TIPO_CHAVE, F.TIPO_CHAVE)"},
    {"CHAVE_PIX", "NVL(M.CHAVE_PIX, F.CHAVE_PIX)"},
};

// Builds the SELECT from kColunas, the same list preparaModalidade uses for the UPDATE and INSERT,
// so a column added there is both read and written. A value that came from the supplier through
// kLidas keeps the column's own name, so a later save writes it into the row as if it had been
// typed there.
QString sqlModalidade()
{
    // A column found in kLidas has its plain expression replaced and gets its name back as the
    // alias. VALOR stays "M.VALOR", while CHAVE_PIX becomes "NVL(M.CHAVE_PIX, F.CHAVE_PIX)
    // CHAVE_PIX". Without the alias, FieldByName and the update parameters would not find the
    // field.
    QStringList colunas;
    for (const char* c : kColunas) {
        QString expressao = QStringLiteral("M.") + QString::fromLatin1(c);
        for (const auto& [nome, lida] : kLidas)
            if (qstrcmp(nome, c) == 0) expressao = QString::fromLatin1(lida) + QStringLiteral(" ") + QString::fromLatin1(c);
        colunas << expressao;
    }
    // The three VALOR_TOTAL columns sum over the whole title and repeat on each row, so a reader
    // may take them from whichever row is current; with no rows there is nothing to read them
    // from. EXISTS keeps a row with several payment items from being summed twice. The MIN
    // subquery picks one active account per supplier, so that join cannot multiply the rows. The
    // four LINHA_DIGITAVEL blocks cut the line at 1, 13, 25 and 37, 12 characters each.
    return QStringLiteral("SELECT /*PRG #4044*/ ") + colunas.join(QStringLiteral(",\n       ")) + QStringLiteral(R"(,
       M.OBSERVACAO_PAGFOR,
       (SELECT B.NOME FROM NORVA_FIN.BANCO B
         WHERE B.CODIGO_BANCO = NVL(M.CODIGO_BANCO_FORNECEDOR, NVL(F.CODIGO_BANCO, CC.CODIGO_BANCO))) BANCO_CREDITO,
       BM.NOME BANCO_MODALIDADE, BM.LEIAUTE_PAGFOR,
       P.CODIGO CODIGO_PARAMETRO_PAG_INSS, SUBSTR(P.DESCRICAO, 1, 250) DESCRICAO_PARAMETRO_PAG_INSS,
       NVL((SELECT SUM(X.VALOR) FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE X
             WHERE X.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR
               AND EXISTS (SELECT 1 FROM NORVA_FIN.ITEM_PAGAMENTO_ELETRONICO I
                            WHERE I.ID_TITULO_PAGAR_MODALIDADE = X.ID_TITULO_PAGAR_MODALIDADE AND I.RETORNO = 'O')), 0) VALOR_TOTAL_LIQUIDADO,
       NVL((SELECT SUM(X.VALOR) FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE X
             WHERE X.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR
               AND EXISTS (SELECT 1 FROM NORVA_FIN.ITEM_PAGAMENTO_ELETRONICO I
                            WHERE I.ID_TITULO_PAGAR_MODALIDADE = X.ID_TITULO_PAGAR_MODALIDADE AND I.RETORNO = 'R')), 0) VALOR_TOTAL_REJEITADO,
       NVL((SELECT SUM(X.VALOR) FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE X
             WHERE X.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR), 0) VALOR_TOTAL_LANCADO,
       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 1, 12) LINHA_DIGITAVEL_BLOCO1, SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 13, 12) LINHA_DIGITAVEL_BLOCO2,
       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 25, 12) LINHA_DIGITAVEL_BLOCO3, SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 37, 12) LINHA_DIGITAVEL_BLOCO4
  FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE M
  JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR
  LEFT JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR
  LEFT JOIN NORVA_FIN.CONTA_CORRENTE_ENTIDADE CC ON CC.ID_CONTA_CORRENTE_ENTIDADE =
       (SELECT MIN(C2.ID_CONTA_CORRENTE_ENTIDADE) FROM NORVA_FIN.CONTA_CORRENTE_ENTIDADE C2
         WHERE C2.ID_ENTIDADE = F.ID_ENTIDADE AND C2.ATIVA = 1)
  LEFT JOIN NORVA_FIN.BANCO BM ON BM.CODIGO_BANCO = M.CODIGO_BANCO_MODALIDADE
  LEFT JOIN NORVA_RH.PARAMETRO_PAGAMENTO_INSS P ON P.ID_PARAMETRO_PAGAMENTO_INSS = M.ID_PARAMETRO_PAGAMENTO_INSS
 WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
 ORDER BY M.ID_TITULO_PAGAR_MODALIDADE)");
}

// Turns a payment-form code into a number for the comparisons in the before-post checks: "01"
// gives 1, " 45 " gives 45. Empty or non-numeric text gives -1, which matches neither 45 nor 47,
// so the PIX rules pass it by.
double numeroCodigo(const QString& c)
{
    bool ok = false;
    const double n = c.trimmed().toDouble(&ok);
    return ok ? n : -1;
}

// Shows the text and then throws, so callers need no return after it. When it is called from the
// before-post handler, the exception is what stops the post; the user has already seen the reason
// by then.
void recusa(const QString& texto, ui::MsgDlgType tipo)
{
    ui::MessageDlg(texto, tipo, ui::mbOK);
    throw data::Abort();
}

// Text made only of blanks counts as missing too, which a test with IsNull would let through.
bool vazio(const data::Field& f) { return f.AsString().trimmed().isEmpty(); }

}  // namespace

// Has to run before the rows are first opened, since it supplies the query's text, its parameter
// type, the write statements and the handlers that the rest of the tab depends on.
void TF_Titulo_Pagar_Detalhe::preparaModalidade()
{
    data::Query& q = Q_Titulo_Modalidade;
    q.SQL.SetText(sqlModalidade());
    q.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).DataType = data::FieldType::Float;
    q.CachedUpdates = true;
    // The SELECT joins several tables and computes columns, so writing goes through separate
    // statements that name the modality table alone.
    q.UpdateObject = &Upd_Titulo_Modalidade;
    // The three lists grow in step, so name and value number i belong together in the INSERT.
    // VALOR adds "VALOR = :VALOR", "VALOR" and ":VALOR".
    QStringList sets, nomes, valores;
    for (const char* c : kColunas) {
        const QString n = QString::fromLatin1(c);
        sets << n + QStringLiteral(" = :") + n;
        nomes << n;
        valores << QStringLiteral(":") + n;
    }
    // The SET list also contains the key column, so the WHERE looks the row up by the OLD_
    // parameter, the key as it was before the edit, and not by the new value.
    Upd_Titulo_Modalidade.ModifySQL.SetText(QStringLiteral("UPDATE /*PRG #4044*/ NORVA_FIN.TITULO_PAGAR_MODALIDADE SET ")
                                            + sets.join(QStringLiteral(", "))
                                            + QStringLiteral(" WHERE ID_TITULO_PAGAR_MODALIDADE = :OLD_ID_TITULO_PAGAR_MODALIDADE"));
    Upd_Titulo_Modalidade.InsertSQL.SetText(QStringLiteral("INSERT /*PRG #4044*/ INTO NORVA_FIN.TITULO_PAGAR_MODALIDADE (")
                                            + nomes.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                            + valores.join(QStringLiteral(", ")) + QStringLiteral(")"));
    Upd_Titulo_Modalidade.DeleteSQL.SetText(QStringLiteral("DELETE /*PRG #4044*/ FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE "
                                                           "WHERE ID_TITULO_PAGAR_MODALIDADE = :OLD_ID_TITULO_PAGAR_MODALIDADE"));
    // The documents punctuated while not being typed.
    for (const char* n : {"CNPJ_CPF_FAVORECIDO", "CNPJ_CPF_PAGADOR", "CNPJ_CPF_SACADOR"})
        q.SetFieldSetup(QString::fromLatin1(n), data::showAsCnpjCpf);
    // This handler fires on each opening, including the reopening after an add, change or delete.
    // That is how the buttons and the carteira value follow the rows without the actions calling
    // it themselves.
    q.AfterOpen = [this](data::DataSet& ds) { Q_Titulo_ModalidadeAfterOpen(ds); };
    q.AfterInsert = [this](data::DataSet& ds) { Q_Titulo_ModalidadeAfterInsert(ds); };
    q.BeforePost = [this](data::DataSet& ds) { Q_Titulo_ModalidadeBeforePost(ds); };

    // VALOR_TOTAL leaves out rows with a rejected item ('R'), and VALOR_MODALIDADE_BAIXADA sums
    // the rows that have a payment. Callers subtract the second from the first: with rows of 100,
    // 50 rejected and 30 paid, the fields give 130 and 30, and the caller works with 100. NVL
    // turns a title with no rows into 0.
    Q_Total_Modalidade.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/
       NVL((SELECT SUM(M.VALOR) FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE M
             WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR), 0)
     - NVL((SELECT SUM(M.VALOR) FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE M
             WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
               AND EXISTS (SELECT 1 FROM NORVA_FIN.ITEM_PAGAMENTO_ELETRONICO I
                            WHERE I.ID_TITULO_PAGAR_MODALIDADE = M.ID_TITULO_PAGAR_MODALIDADE AND I.RETORNO = 'R')), 0) VALOR_TOTAL,
       NVL((SELECT SUM(M.VALOR) FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE M
             WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
               AND EXISTS (SELECT 1 FROM NORVA_FIN.PAGAMENTO_TITULO P
                            WHERE P.ID_TITULO_PAGAR_MODALIDADE = M.ID_TITULO_PAGAR_MODALIDADE)), 0) VALOR_MODALIDADE_BAIXADA
  FROM DUAL)"));
    Q_Total_Modalidade.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).DataType = data::FieldType::Float;
    // A double-click on the grid does the same as the change button, and the test makes it respect
    // that button's disabled state, which the grid knows nothing about.
    DBGrid2->OnDblClick = [this](QObject* s) {
        if (SpeedButton2->isEnabled()) SpeedButton2Click(s);
    };
}

// The query is closed first so the sums are read afresh for the current title. Call this before
// reading VALOR_TOTAL or VALOR_MODALIDADE_BAIXADA; otherwise they describe the moment of the
// previous opening.
void TF_Titulo_Pagar_Detalhe::ReabreTotalModalidade()
{
    Q_Total_Modalidade.Close();
    Q_Total_Modalidade.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    Q_Total_Modalidade.Open();
}

// Brings the rest of the title form in line with the rows just read: payment history, add button,
// carteira value and the favoured party's controls. It may save the title from inside an opening,
// which is why it guards against being entered again.
void TF_Titulo_Pagar_Detalhe::Q_Titulo_ModalidadeAfterOpen(data::DataSet& DataSet)
{
    for (const char* n : {"VALOR", "VALOR_DOCUMENTO", "VALOR_RECEITA_BRUTA_ACUMULADA", "VALOR_HONORARIO", "VALOR_OUTRAS_ENTIDADES"})
        DataSet.FieldByName(QString::fromLatin1(n)).DisplayFormat = QStringLiteral("##,###,##0.00");
    // Without a current title there is no value to compare the rows with, so only the display
    // formats above are set.
    if (!MainTable || !MainTable->Active() || MainTable->IsEmpty()) return;
    // The net value less what was paid without a modality row, which is the amount the rows are
    // there to cover.
    const double liquido = CalculaValorLiquidoTitulo() - TotalBaixadoSemModalidade();
    // The payment history shows every payment again.
    Q_Baixa.Close();
    Q_Baixa.ParamByName(QStringLiteral("SEQUENCIAL")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    Q_Baixa.ParamByName(QStringLiteral("HOJE")).SetAsDate(U_NORVA::RetornaDataServidor().date());
    Q_Baixa.Open();
    // Rejected rows give their value back, so they do not count as launched. An empty set has no
    // row to read the totals from and counts as 0.
    const double lancado = DataSet.IsEmpty() ? 0
                                             : DataSet.FieldByName(QStringLiteral("VALOR_TOTAL_LANCADO")).AsFloat()
                                                   - DataSet.FieldByName(QStringLiteral("VALOR_TOTAL_REJEITADO")).AsFloat();
    // Adding is possible only while something is left to cover. With 1000 to pay and 1000
    // launched, 200 of it rejected, lancado is 800 and the button is on; without the rejection the
    // difference is 0 and it is off.
    SpeedButton1->setEnabled(liquido - lancado > 0);
    const bool semLinhas = DataSet.IsEmpty();
    // An open title keeps in its carteira value what no modality row pays yet; a title opened
    // for viewing is never put into edit.
    static bool gravando = false;   // the save reopens the rows: once is enough
    if (AtivaOuDesativa && !gravando && campo("DATA_BAIXA").IsNull() && (semLinhas || liquido > 0)) {
        // The flag is static, so it holds for each instance of the form. Fim lowers it however the
        // block is left, even by an exception; a flag left up would switch this update off from
        // then on.
        gravando = true;
        struct Fim {
            ~Fim() { gravando = false; }
        } fim;
        // The title has to be in edit before its field can be written; one already being edited or
        // inserted is left as it is.
        if (!emEdicao()) MainTable->Edit();
        // With 1000 to pay and 700 launched, 300 stays in the carteira; with no rows the whole
        // amount does. The lower bound of 0 keeps rows that exceed the amount from giving a
        // negative value.
        campo("VALOR_CARTEIRA").SetAsFloat(std::max(0.0, semLinhas ? liquido : liquido - lancado));
        Calcula_Valor_Liquido();
        // A title still being inserted is not saved here: it keeps the new carteira value in the
        // form until it is saved by another route.
        if (MainTable->State() == data::DataSetState::Edit) {
            TF_Titulo_Pagar* lista = Lista();
            // While the title has no rows, the list form carries this flag during the save. Repoe
            // lowers it afterwards even when the save throws, and lowers nothing when it was not
            // raised here. The list may be absent, hence the pointer tests.
            if (semLinhas && lista) lista->v_atualiza_modalidade = true;
            struct Repoe {
                TF_Titulo_Pagar* l;
                bool ativo;
                ~Repoe() { if (ativo && l) l->v_atualiza_modalidade = false; }
            } repoe{lista, semLinhas};
            // No exception from the save may leave this handler, or the opening would be cut short
            // before the controls below are set. An Abort passes silently as the quiet form of
            // refusal, while other errors are shown.
            try {
                Grava();
            } catch (const data::Abort&) {
            } catch (const std::exception& e) {
                ui::application().HandleException(e);
            }
            // A save can take the title out of edit, so it is put back and the user can go on
            // typing.
            if (MainTable->State() != data::DataSetState::Edit) MainTable->Edit();
        }
    }
    // The favoured party can be changed only while no modality row exists.
    edtFavorecido->setEnabled(semLinhas);
    btnFavorecido->setEnabled(semLinhas);
}

// Fills the defaults of a new row. They go into the row before the user sees it, so each can still
// be changed in the modality form.
void TF_Titulo_Pagar_Detalhe::Q_Titulo_ModalidadeAfterInsert(data::DataSet& DataSet)
{
    auto f = [&DataSet](const char* n) -> data::Field& { return DataSet.FieldByName(QString::fromLatin1(n)); };
    // The key is drawn at insert time and not at save time, so an abandoned row leaves a gap in
    // the sequence.
    f("ID_TITULO_PAGAR_MODALIDADE").SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_FIN.SQ_TITULO_PAGAR_MODALIDADE")));
    f("SEQUENCIAL_TITULO_PAGAR").SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    // The code and its description are stored side by side, so a change to one default needs the
    // other changed too.
    f("MODALIDADE_PAGAMENTO").SetAsString(QStringLiteral("01"));
    f("DESCRICAO_MODALIDADE").SetAsString(L("Crédito Conta Corrente"));
    f("VALOR_RECEITA_BRUTA_ACUMULADA").SetAsFloat(0);
    f("PAGAMENTO_FGTS").SetAsFloat(0);
    f("VALOR_OUTRAS_ENTIDADES").SetAsFloat(0);
    f("CODIGO_INDICE").SetAsFloat(1);
    // Must come before VALOR is set, which reads both sums. With VALOR_ATUALIZADO 1000,
    // VALOR_TOTAL 700 and 200 of that already paid, the new row proposes 1000 - (700 - 200) = 500.
    ReabreTotalModalidade();
    // What other rows do not cover yet.
    f("VALOR").SetAsFloat(campo("VALOR_ATUALIZADO").AsFloat()
                          - (Q_Total_Modalidade.FieldByName(QStringLiteral("VALOR_TOTAL")).AsFloat()
                             - Q_Total_Modalidade.FieldByName(QStringLiteral("VALOR_MODALIDADE_BAIXADA")).AsFloat()));
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ TIPO_CONTA FROM NORVA_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :FORNECEDOR"));
    // The supplier code is taken from the edit's text; text that is not a number becomes 0.
    q.ParamByName(QStringLiteral("FORNECEDOR")).SetAsFloat(DBEdit2->Text().trimmed().toDouble());
    q.Open();
    // Just "2" is carried over; an unknown supplier, an empty value or another type gives "1".
    // These one-digit codes are what normalizaConta later pads for the banks that want two digits.
    f("TIPO_CONTA").SetAsString(!q.IsEmpty() && q.Fields(0).AsString() == "2" ? QStringLiteral("2") : QStringLiteral("1"));
}

// Called from the before-post handler at the point the bank's rules choose. It returns quietly
// when the row passes and throws through recusa when it does not.
void TF_Titulo_Pagar_Detalhe::ValidaDocumentoFavorecido()
{
    data::Query& m = Q_Titulo_Modalidade;
    // The check is switched on by the setting being 1; an empty or non-numeric setting converts to
    // 0 and leaves it off.
    if (U_NORVA::RetornaConfiguracao(QStringLiteral("validar_cnpj_cpf")).toDouble() != 1) return;
    const QString nome = m.FieldByName(QStringLiteral("RAZAO_SOCIAL_FAVORECIDO")).AsString().trimmed();
    const QString documento = m.FieldByName(QStringLiteral("CNPJ_CPF_FAVORECIDO")).AsString().trimmed();
    // A row with neither name nor document has no favoured party to check. A name without a
    // document goes on and is refused below.
    if (nome.isEmpty() && documento.isEmpty()) return;
    // Anything other than "J", an empty type included, is checked as a CPF.
    if (m.FieldByName(QStringLiteral("TIPO_PESSOA_FAVORECIDO")).AsString() == "J") {
        if (documento.isEmpty() || !CheckCGC1.Valida(documento)) recusa(L("CNPJ do Favorecido inválido !"), ui::MsgDlgType::Error);
    } else if (documento.isEmpty() || !CheckCPF1.Valida(documento)) {
        recusa(L("CPF do Favorecido inválido !"), ui::MsgDlgType::Error);
    }
}

// Runs its checks in a fixed order and lets the first refusal stop the post by throwing. Some
// steps also write fields, such as the cleaned PIX key or the computed digits, and later steps
// read what earlier ones wrote. Changing the order can change both the stored row and the message
// the user sees first.
void TF_Titulo_Pagar_Detalhe::Q_Titulo_ModalidadeBeforePost(data::DataSet& DataSet)
{
    auto f = [&DataSet](const char* n) -> data::Field& { return DataSet.FieldByName(QString::fromLatin1(n)); };
    const double banco = f("CODIGO_BANCO_MODALIDADE").AsFloat();
    const QString codigo = f("MODALIDADE_PAGAMENTO").AsString();
    const double n = numeroCodigo(codigo);
    // The bank's own rules; a bank the form does not know has none.
    static const modalidade::TRegrasBanco nenhuma;
    // Banco may return null, and the empty rule set then stands in, so the code below can read
    // regras without testing it.
    const TBancoModalidade* descritor = TF_Titulo_Pagar_Detalhe_Modalidade::Banco(banco);
    const modalidade::TRegrasBanco& regras = descritor ? descritor->regras : nenhuma;

    // "1" becomes "01" and "2" becomes "02". Other values, including ones already padded, stay, so
    // posting the same row again changes nothing.
    auto normalizaConta = [&] {
        const QString t = f("TIPO_CONTA").AsString();
        if (t == "1" || t == "2") f("TIPO_CONTA").SetAsString(QStringLiteral("0") + t);
    };
    // What a PIX row of a bank that names its fields must carry.
    auto exige = [&](const std::vector<const char*>& campos, const char* forma) {
        if (campos.empty()) return;
        // The loop does not stop at the first missing field, because the message names the bank's
        // full list and not just what is absent.
        bool falta = false;
        QStringList nomes;
        for (const char* c : campos) {
            falta = falta || vazio(f(c));
            const QLatin1String x(c);
            nomes << (x == "TIPO_CHAVE"   ? QStringLiteral("Tipo de Chave")
                      : x == "CHAVE_PIX"  ? QStringLiteral("Chave Pix")
                      : x == "TIPO_CONTA" ? QStringLiteral("Tipo de Conta")
                      : x == "PIX_QRCODE" ? QStringLiteral("Pix QR-CODE")
                                          : L("Tipo de serviço"));
        }
        if (!falta) return;
        // The last name is split off so it can follow " e ": three names A, B and C read "A, B e
        // C".
        const QString ultimo = nomes.takeLast();
        recusa(L("Os Campos: ") + nomes.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultimo
                   + L(" são obrigatórios para a modalidade ") + QString::fromLatin1(forma) + QStringLiteral(".\nFavor Verificar!"),
               ui::MsgDlgType::Warning);
    };
    // A key is stored only when it fits its type; a bank that names its PIX fields wants them all.
    auto pix = [&] {
        // A bank counts as strict when it lists the fields a PIX key payment must carry.
        const bool estrito = !regras.exigePixChave.empty();
        if (n == 45) {
            // This case gets its own message ahead of the general list in exige, since a chosen
            // type with no key is the more precise reason.
            if (estrito && !f("TIPO_CHAVE").IsNull() && vazio(f("CHAVE_PIX")))
                recusa(L("O tipo de chave está marcado, necessário informar a chave pix."), ui::MsgDlgType::Warning);
            // Padding the account type before or after the key check matters when the key is
            // refused: done before, the row keeps the padded type although the post stopped.
            if (estrito && regras.contaAntesDaChave) normalizaConta();
            // The key is checked again here because it need not have been typed: the query can
            // bring it from the supplier. What is stored is the cleaned form, so "(11) 98765-4321"
            // becomes "+5511987654321". A type outside the four that VerificaChavePix knows is
            // only trimmed and put in upper case.
            if (!f("TIPO_CHAVE").IsNull() && !vazio(f("CHAVE_PIX"))) {
                const TChavePix chave = VerificaChavePix(IndiceTipoChavePix(f("TIPO_CHAVE").AsString()), f("CHAVE_PIX").AsString());
                if (!chave.Valida) recusa(chave.Mensagem, ui::MsgDlgType::Error);
                f("CHAVE_PIX").SetAsString(chave.Chave);
            }
            if (estrito && !regras.contaAntesDaChave) normalizaConta();
            exige(regras.exigePixChave, "45");
        } else if (n == 47 && !regras.exigePixQrCode.empty()) {
            normalizaConta();
            exige(regras.exigePixQrCode, "47");
        }
    };
    // Both ends of a semDocumento range are included. A payment form inside a range, or a row with
    // the bank's exempt purpose code, skips the favoured party's document check.
    auto documento = [&] {
        for (const auto& [de, ate] : regras.semDocumento)
            if (n >= de && n <= ate) return;
        // The pointer is tested first because a bank may have no exempt purpose code.
        if (regras.finalidadeSemDocumento && f("FINALIDADE_DOC").AsString() == QLatin1String(regras.finalidadeSemDocumento)) return;
        ValidaDocumentoFavorecido();
    };

    // 1. The favoured party's document and the PIX key.
    if (regras.pixAntesDoDocumento) pix();
    if (regras.documento == modalidade::TRegrasBanco::Inicio) documento();
    if (!regras.pixAntesDoDocumento) pix();
    // A BR code is stored only when its CRC agrees.
    if (n == 47 && !vazio(f("PIX_QRCODE"))) {
        const QString m = VerificaBRCode(f("PIX_QRCODE").AsString().trimmed());
        if (!m.isEmpty()) recusa(m, ui::MsgDlgType::Error);
    }

    // 3. What the boleto field grid holds goes into the row.
    if (F_Titulo_Pagar_Detalhe_Modalidade) F_Titulo_Pagar_Detalhe_Modalidade->SetaValorCampoBoleto(true);

    // 4. The rows of the title together pay at most its net value.
    data::Query& titulo = *MainTable;
    auto t = [&titulo](const char* c) { return titulo.FieldByName(QString::fromLatin1(c)).AsFloat(); };
    // Read again now, as the sums may have changed since the row was begun. A new row is not yet
    // in them and is added; an existing one is replaced: with a base of 800 holding this row's old
    // 300, a new value of 500 gives 800 - 300 + 500 = 1000.
    ReabreTotalModalidade();
    const double base = Q_Total_Modalidade.FieldByName(QStringLiteral("VALOR_TOTAL")).AsFloat()
                        - Q_Total_Modalidade.FieldByName(QStringLiteral("VALOR_MODALIDADE_BAIXADA")).AsFloat();
    const double valor = f("VALOR").AsFloat();
    const double total = DataSet.State() == data::DataSetState::Insert ? base + valor : base - f("VALOR").OldValue().toDouble() + valor;
    // Both sides are rounded before comparing, so a floating-point remainder does not refuse rows
    // that add up exactly to the net value. Equal amounts pass.
    if (ArredondaValor(2, t("VALOR_LIQUIDO")) < ArredondaValor(2, total)) {
        ui::MessageDlg(L("O valor a pagar não pode ser maior que o valor do título!"), ui::MsgDlgType::Warning, ui::mbOK);
        // The focus moves only when the modality form exists and its field can take it; the post
        // is refused either way.
        if (F_Titulo_Pagar_Detalhe_Modalidade && ui::canFocus(F_Titulo_Pagar_Detalhe_Modalidade->DBEditValor))
            F_Titulo_Pagar_Detalhe_Modalidade->SetActiveControl(F_Titulo_Pagar_Detalhe_Modalidade->DBEditValor);
        throw data::Abort();
    }

    // 5. A boleto's document value is one of the title's values (not for Santander's boletos).
    if (f("CODIGO_BANCO_FORNECEDOR").AsFloat() != 33) {
        // A document value of 0 means there is nothing to compare. Otherwise it is enough that it
        // equals one of the three title values after rounding.
        const double documento = ArredondaValor(2, f("VALOR_DOCUMENTO").AsFloat());
        if (documento > 0 && documento != ArredondaValor(2, t("VALOR")) && documento != ArredondaValor(2, t("VALOR_ABERTO"))
            && documento != ArredondaValor(2, t("VALOR_ATUALIZADO"))) {
            ui::MessageDlg(L("Atenção! O valor aberto do título é diferente do valor contido na linha digitável do Boleto. Verifique!"),
                           ui::MsgDlgType::Warning, ui::mbOK);
            if (F_Titulo_Pagar_Detalhe_Modalidade && ui::canFocus(F_Titulo_Pagar_Detalhe_Modalidade->dbeFormaLancamento))
                F_Titulo_Pagar_Detalhe_Modalidade->SetActiveControl(F_Titulo_Pagar_Detalhe_Modalidade->dbeFormaLancamento);
            throw data::Abort();
        }
    }

    // 6. A Bradesco third-party boleto: plain account digits, agency and account digits computed.
    if (f("CODIGO_BANCO_FORNECEDOR").AsFloat() == 237 && codigo == "31") {
        // This test comes before the digits are computed, because the account text goes to
        // CalculaDigito7 as it stands.
        const QString conta = f("CONTA_CORRENTE_FORNECEDOR").AsString();
        if (conta.contains(QLatin1Char('.')) || conta.contains(QLatin1Char('-')))
            recusa(L("Atenção! A Conta Corrente informada(") + conta + L(") possui caracteres especiais. Verifique o cadastro de Entidades!"),
                   ui::MsgDlgType::Warning);
        // Both digits are overwritten, whatever the row held or the supplier's register supplied.
        f("DIGITO_AGENCIA_FORNECEDOR").SetAsString(Rotinas::CalculaDigito7(f("CODIGO_AGENCIA_FORNECEDOR").AsString()));
        f("DIGITO_CONTA_FORNECEDOR").SetAsString(Rotinas::CalculaDigito7(conta));
    }

    // 7. The paying bank.
    if (f("CODIGO_BANCO_MODALIDADE").IsNull()) recusa(L("É necessário informar o Banco! "), ui::MsgDlgType::Error);

    // 8. Payment forms only between accounts of one bank, or only of different banks.
    const double fornecedor = f("CODIGO_BANCO_FORNECEDOR").AsFloat();
    // The two lists are opposites, and a code in neither of them may be used whichever bank holds
    // the supplier's account.
    if (regras.soMesmoBanco.contains(codigo) && fornecedor != banco)
        recusa(regras.textoMesmoBanco ? L(regras.textoMesmoBanco)
                                      : L("Atenção! Esta modalidade de pagamento só é permitida entre contas do mesmo banco"),
               ui::MsgDlgType::Warning);
    if (regras.soOutroBanco.contains(codigo) && fornecedor == banco)
        recusa(L("Atenção! Esta modalidade de pagamento só é permitida entre contas de bancos diferentes"), ui::MsgDlgType::Warning);

    // 9 and 10. Bank-specific clean-ups and the bar-code payments' required fields.
    if (!regras.guardaCodigoBarras.isEmpty() && !regras.guardaCodigoBarras.contains(codigo)) f("CODIGO_BARRA_BOLETO").Clear();
    // Banks set to Inicio had this check in the first step, so it runs at most once per post.
    if (regras.documento == modalidade::TRegrasBanco::Fim) documento();
    // The layout is read from the modality form. Without that form this is false, and a bank whose
    // rule holds only for CNAB 240 skips the block below.
    const bool cnab240 = F_Titulo_Pagar_Detalhe_Modalidade && F_Titulo_Pagar_Detalhe_Modalidade->leiaute_pagfor == "CNAB 240";
    if (regras.codigoBanco && (cnab240 || !regras.soCnab240)) {
        // Only an empty bank code is filled in; one already in the row is kept.
        if (f("CODIGO_BANCO").IsNull()) f("CODIGO_BANCO").SetAsFloat(banco);
        if (codigo == "11") {
            if (vazio(f("CODIGO_BARRA_BOLETO")))
                recusa(L("Atenção! É obrigatório o preenchimento do código de barras. Por favor verique."), ui::MsgDlgType::Error);
            // A date of 0 is treated as missing, just like null.
            if (f("DATA_VENCIMENTO_BOLETO").IsNull() || f("DATA_VENCIMENTO_BOLETO").AsFloat() == 0)
                recusa(L("Atenção! É obrigatório o preenchimento da data vencimento Por favor verique."), ui::MsgDlgType::Error);
            if (f("DATA_PAGAMENTO_BOLETO").IsNull() || f("DATA_PAGAMENTO_BOLETO").AsFloat() == 0)
                recusa(L("Atenção! É obrigatório o preenchimento da data pagamento Por favor verique."), ui::MsgDlgType::Error);
        }
    }
    // The parameter's code and description come from a join and are not among the columns saved;
    // they are cleared along with the stored ID so the screen does not go on showing a parameter
    // the row no longer has.
    if (regras.referenciaSo16 && codigo != "16")
        for (const char* c : {"NUMERO_REFERENCIA_TRIBUTO", "CODIGO_PARAMETRO_PAG_INSS", "DESCRICAO_PARAMETRO_PAG_INSS",
                              "ID_PARAMETRO_PAGAMENTO_INSS"})
            f(c).Clear();
}

// ---- the tab's actions ----

void TF_Titulo_Pagar_Detalhe::SpeedButton1Click(QObject*)
{
    // The enabled test stands here as well as on the button, so a direct call obeys it too.
    if (!SpeedButton1->isEnabled() || !F_Titulo_Pagar_Detalhe_Modalidade) return;
    // Pending changes to the title are saved before a row is added to it. If that save throws, the
    // modality form never opens.
    if (emEdicao()) {
        Grava();
        MainTable->Edit();
    }
    // With utiliza_devolucao at 1 the row is inserted here and the form merely shown; otherwise
    // NovoRegistro is given the query and takes over the insertion.
    if (Lista() && Lista()->utiliza_devolucao == 1) {
        Q_Titulo_Modalidade.Insert();
        F_Titulo_Pagar_Detalhe_Modalidade->ShowModal();
    } else {
        F_Titulo_Pagar_Detalhe_Modalidade->NovoRegistro(Q_Titulo_Modalidade);
    }
    if (!emEdicao()) MainTable->Edit();
    // Reopening reads the joined columns and totals from the database again and fires the
    // after-open handler, which resets the add button and the carteira value.
    Q_Titulo_Modalidade.Close();
    Q_Titulo_Modalidade.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    Q_Titulo_Modalidade.Open();
    ReabreTotalModalidade();
}

void TF_Titulo_Pagar_Detalhe::SpeedButton2Click(QObject*)
{
    if (!F_Titulo_Pagar_Detalhe_Modalidade || !Q_Titulo_Modalidade.Active() || Q_Titulo_Modalidade.IsEmpty()) return;
    // Unlike the add action, this saves the title only when it is new; one that is merely being
    // edited stays as it is.
    if (MainTable->State() == data::DataSetState::Insert) {
        Grava();
        MainTable->Edit();
    }
    // The row stays current across the reopening.
    const double linha = Q_Titulo_Modalidade.FieldByName(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE")).AsFloat();
    if (Lista() && Lista()->utiliza_devolucao == 1) {
        Q_Titulo_Modalidade.Edit();
        F_Titulo_Pagar_Detalhe_Modalidade->ShowModal();
    } else {
        F_Titulo_Pagar_Detalhe_Modalidade->AlteraRegistro(Q_Titulo_Modalidade);
    }
    Q_Titulo_Modalidade.Close();
    Q_Titulo_Modalidade.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    Q_Titulo_Modalidade.Open();
    // Reopening loses the position in the grid, so the row is found again by the key noted before
    // the form was shown.
    Q_Titulo_Modalidade.Locate(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), {data::Value(linha)});
    ReabreTotalModalidade();
}

void TF_Titulo_Pagar_Detalhe::SpeedButton3Click(QObject*)
{
    if (!SpeedButton3->isEnabled() || !F_Titulo_Pagar_Detalhe_Modalidade || !Q_Titulo_Modalidade.Active()
        || Q_Titulo_Modalidade.IsEmpty())
        return;
    // The reopening below matters most when the last row goes: the after-open handler then enables
    // the favoured party's controls again and can return the whole amount to the carteira.
    F_Titulo_Pagar_Detalhe_Modalidade->ExcluiRegistro(Q_Titulo_Modalidade);
    Q_Titulo_Modalidade.Close();
    Q_Titulo_Modalidade.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    Q_Titulo_Modalidade.Open();
    ReabreTotalModalidade();
}

}  // namespace payables
