// The invoice header's checks before a post of the list's row, and the database's update of
// the note after it. The detail edits this very row, so every save of a header comes here.

#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

QString texto(const data::DataSet& ds, const char* campo) { return ds.FieldByName(QString::fromLatin1(campo)).AsString(); }
double numero(const data::DataSet& ds, const char* campo) { return ds.FieldByName(QString::fromLatin1(campo)).AsFloat(); }
// Null and empty text both count as empty. Nothing is trimmed here.
bool vazio(const data::DataSet& ds, const char* campo)
{
    const data::Field& f = ds.FieldByName(QString::fromLatin1(campo));
    return f.IsNull() || f.AsString().isEmpty();
}
// Compares with the value the row had before the edit, so a value that was changed and then put
// back counts as unchanged.
bool alterado(const data::DataSet& ds, const char* campo)
{
    const data::Field& f = ds.FieldByName(QString::fromLatin1(campo));
    return !(f.value() == f.OldValue());
}

// Shows the refusal, puts the focus where the user has to correct it and abandons the post.
// On the first tab the page is shown first; a header without its detail focuses nothing.
[[noreturn]] void recusa(const QString& mensagem, ui::MsgDlgType tipo, QWidget* controle = nullptr, bool primeiraAba = false)
{
    ui::MessageDlg(mensagem, tipo, ui::mbOK);
    // The list can post without a detail, as when it cancels a note; the message is then all the
    // user gets.
    TF_NotasEntradaDetalhe* detalhe = NotasEntradaDetalhe();
    if (detalhe && controle) {
        // The page has to come first, because a control on a hidden tab cannot take the focus.
        if (primeiraAba && detalhe->PageControl1 && detalhe->TabSheet1) detalhe->PageControl1->SetActivePage(detalhe->TabSheet1);
        U_NORVA::FocaControle(controle);
    }
    // Leaving by an exception stops the post and the checks still to come. Callers rely on it: the
    // code after a call to recusa may assume that the refused condition does not hold.
    throw data::Abort();
}

// The category asks that no purchase order be issued after the note.
bool validarEmissaoCompra(const data::DataSet& nota)
{
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT /*PRG# 6773*/ NVL(validar_emissao_ordem_compra, 0) validar FROM norva_mat.categoria_nota_entrada"));
    q.SQL.Add(QStringLiteral(" WHERE sequencial_categoria_entrada = :categoria"));
    q.ParamByName(QStringLiteral("categoria")).SetAsFloat(numero(nota, "SEQUENCIAL_CATEGORIA_ENTRADA"));
    q.Open();
    // The rule is off when the category has no row or its flag is not 1; NVL turns a null flag
    // into 0.
    return !q.IsEmpty() && q.FieldByName(QStringLiteral("validar")).AsFloat() == 1;
}

// The explicit enabled flag of a control, whatever its containers say.
bool habilitado(const QWidget* w) { return w && !w->testAttribute(Qt::WA_ForceDisabled); }

}  // namespace

// Runs the nine checks in order and stops at the first refusal. Steps 3 and 7 also write to the
// row being posted, so the saved header can differ from what was typed. Without an open detail,
// step 1 still refuses but has no control to focus, and steps 7 and 9, which need the detail's
// state, are skipped.
void TF_NotasEntrada::Q_Nota_EntradaBeforePost(data::DataSet& DataSet)
{
    data::DataSet& n = DataSet;
    TF_NotasEntradaDetalhe* detalhe = NotasEntradaDetalhe();
    const double sequencial = numero(n, "sequencial_nota_entrada");

    // 1. Document model.
    if (vazio(n, "CODIGO_MODELO_DOCUMENTO"))
        recusa(QStringLiteral("É necessário informar o Modelo do Documento na Aba Dados! "), ui::MsgDlgType::Error,
               detalhe ? detalhe->DBEdtModeloDocumento : nullptr, true);

    // 2. Numbering of a note whose NF-e was transmitted.
    {
        // Reads the stored state to compare with the row being posted. The inner join to the NF-e
        // leaves no row for a note that is not stored yet or has no NF-e, and the step then
        // passes. Number and supplier come from the stored note, while series, species and company
        // come from the NF-e. The outer join keeps a note without a category in the check.
        data::Query q;
        q.SQL.Add(QStringLiteral("SELECT e.nota_entrada, e.codigo_fornecedor, n.situacao, n.numero_documento, n.serie,"));
        q.SQL.Add(QStringLiteral("       n.codigo_empresa, n.especie, c.imprime_nota_devolucao"));
        q.SQL.Add(QStringLiteral("  FROM norva_mat.nota_entrada e"));
        q.SQL.Add(QStringLiteral("  JOIN norva_nfe.nota_fiscal n ON n.id_nota_fiscal = e.id_nota_fiscal"));
        q.SQL.Add(QStringLiteral("  LEFT JOIN norva_mat.categoria_nota_entrada c ON c.sequencial_categoria_entrada = e.sequencial_categoria_entrada"));
        q.SQL.Add(QStringLiteral(" WHERE e.sequencial_nota_entrada = :sequencial_nota_entrada"));
        q.ParamByName(QStringLiteral("sequencial_nota_entrada")).SetAsFloat(sequencial);
        q.Open();
        if (!q.IsEmpty()) {
            const bool numeroAlterado = numero(n, "nota_entrada") != numero(q, "nota_entrada");
            const bool especieIgual = texto(n, "especie") == texto(q, "especie");
            const bool serieIgual = texto(n, "serie") == texto(q, "serie");
            QWidget* numeroNota = detalhe ? detalhe->DBEdit4 : nullptr;
            // Refuses a new number when everything else that identifies the note is the same. With
            // situation A, going from 100 to 101 in the same series, species, company and supplier
            // is refused here; if the series changes too, the decision falls to the next test.
            if (numeroAlterado && texto(q, "situacao") == QLatin1String("A") && especieIgual && serieIgual
                && numero(n, "codigo_empresa") == numero(q, "codigo_empresa")
                && numero(n, "codigo_fornecedor") == numero(q, "codigo_fornecedor"))
                recusa(QStringLiteral("Esta nota já foi transmitida, impossível alterar sua numeração!"), ui::MsgDlgType::Error, numeroNota);
            // Any one of the three changes is enough here, whatever the NF-e's situation. The flag
            // belongs to the category stored in the database, not to one just chosen on the form.
            if ((numeroAlterado || !especieIgual || !serieIgual) && numero(q, "imprime_nota_devolucao") == 1)
                recusa(QStringLiteral("Não é permitido alterar série, espécie ou numeração de notas quando Categoria Imprime "
                                      "Nota Devolução! Pois notas com esta opção são transmitidas!"),
                       ui::MsgDlgType::Error, numeroNota);
        }
    }

    // 3. Supplier and customer codes from their CNPJs. Several parties may share a CNPJ; the
    // lowest code is taken so that the same header always gets the same party.
    auto codigoPorCnpj = [](const QString& sql, const QString& cnpj) {
        // Shared by both parties, whose queries name their column differently; the result is
        // therefore read by position.
        data::Query q;
        q.SQL.SetText(sql);
        q.ParamByName(QStringLiteral("cgc")).SetAsString(cnpj);
        q.Open();
        // The rows are ordered by code, so the first one is the lowest: codes 7 and 12 under one
        // CNPJ give 7. No match gives 0, which the callers write into the code field.
        return q.IsEmpty() ? 0 : q.Fields(0).AsInteger();
    };
    // With no supplier CNPJ the code already in the row is kept. Step 2 has read the supplier code
    // before this point, so it compared the value from before the replacement.
    if (!vazio(n, "CGC_FORNECEDOR"))
        n.FieldByName(QStringLiteral("CODIGO_FORNECEDOR"))
            .SetAsInteger(codigoPorCnpj(QStringLiteral("SELECT /*PRG# 6773*/ codigo_fornecedor FORNECEDOR FROM NORVA_MAT.Fornecedor \n"
                                                       "WHERE (cgc = :cgc)\n ORDER BY codigo_fornecedor"),
                                        texto(n, "CGC_FORNECEDOR")));
    if (!n.FieldByName(QStringLiteral("CGC_CLIENTE")).IsNull())
        n.FieldByName(QStringLiteral("CODIGO_CLIENTE"))
            .SetAsInteger(codigoPorCnpj(QStringLiteral("SELECT /*PRG# 6773*/ codigo_cliente CLIENTE FROM NORVA_FIN.cliente \n"
                                                       "WHERE (cgc = :cgc)\n ORDER BY codigo_cliente"),
                                        texto(n, "CGC_CLIENTE")));

    // 4. Purchase orders issued after the note.
    const QDateTime emissao = n.FieldByName(QStringLiteral("data_emissao")).AsDateTime();
    // The orders are looked up only after a change of the emission date, and the cheap comparison
    // comes first, so that an unchanged date costs no query on the category.
    if (alterado(n, "data_emissao") && validarEmissaoCompra(n)) {
        data::Query q;
        q.SQL.Add(QStringLiteral("SELECT /*PRG# 6773*/ 1 FROM norva_mat.v_ordem_compra_entregue"));
        q.SQL.Add(QStringLiteral(" WHERE sequencial_nota_entrada = :sequencial_nota_entrada"));
        q.SQL.Add(QStringLiteral("   AND data_emissao > :data_emissao"));
        q.ParamByName(QStringLiteral("sequencial_nota_entrada")).SetAsFloat(sequencial);
        // The emission is bound as a date without its time. For a note of 10 March, an order
        // issued on 11 March is found and the post refused.
        q.ParamByName(QStringLiteral("data_emissao")).SetAsDate(emissao.date());
        q.Open();
        if (!q.IsEmpty())
            recusa(QStringLiteral("ATENÇÃO: Há orden(s) de compra(s) com a emissão maior que a emissão da nota !"), ui::MsgDlgType::Error);
    }

    // 5. Emission after entry.
    const QDateTime entrada = n.FieldByName(QStringLiteral("data_entrada")).AsDateTime();
    // Equal moments pass, and a missing date on either side skips the comparison. With entry on 9
    // March and emission on 10 March the post is refused.
    if (entrada.isValid() && emissao.isValid() && entrada < emissao)
        recusa(QStringLiteral("ATENÇÃO: A data emissão da nota não pode ser maior que a data entrada!"), ui::MsgDlgType::Error);

    // 6. A return note against the billing of the orders it returns. The latest billing is
    // examined, so that no returned order billed after the note passes unseen.
    {
        data::Query q;
        // The two halves cover both ways an occurrence bulletin names its orders: on its own
        // header, or on its items when the header has none. Orders not yet billed are left out,
        // which also keeps nulls from sorting first in the descending order.
        q.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6773*/ numero_pedido, MIN(data_faturamento) data_faturamento
  FROM (SELECT p.numero_pedido, MIN(p.data_faturamento) data_faturamento
          FROM norva_ven.pedido p
          JOIN norva_ven.boletim_ocorrencia_dev b ON b.sequencial_pedido = p.sequencial_pedido
         WHERE b.sequencial_nota_entrada = :sequencial_nota_entrada
           AND p.data_faturamento IS NOT NULL
         GROUP BY p.numero_pedido
        UNION
        SELECT p.numero_pedido, MIN(p.data_faturamento) data_faturamento
          FROM norva_ven.boletim_ocorrencia_dev b
          JOIN norva_ven.boletim_ocorrencia_dev_item i ON i.id_boletim_ocorrencia_dev = b.id_boletim_ocorrencia_dev
          JOIN norva_ven.pedido p ON p.sequencial_pedido = i.sequencial_pedido
         WHERE b.sequencial_pedido IS NULL
           AND b.sequencial_nota_entrada = :sequencial_nota_entrada
           AND p.data_faturamento IS NOT NULL
         GROUP BY p.numero_pedido)
 GROUP BY numero_pedido
 ORDER BY data_faturamento DESC, numero_pedido)"));
        q.ParamByName(QStringLiteral("sequencial_nota_entrada")).SetAsFloat(sequencial);
        q.Open();
        if (!q.IsEmpty() && emissao.isValid()) {
            const data::Field& faturamento = q.FieldByName(QStringLiteral("data_faturamento"));
            // Testing the first row is enough because of the descending order. With orders billed
            // on 10 and 20 March and a note of 15 March, the first row holds 20 March, and that
            // order is the one named in the message.
            if (faturamento.AsDateTime() > emissao)
                recusa(QStringLiteral("ATENÇÃO: A data emissão da nota de devolução não pode ser menor que a data faturamento "
                                      "do pedido devolvido! Pedido: ")
                           + q.FieldByName(QStringLiteral("numero_pedido")).AsString() + QStringLiteral(" Data Faturamento: ")
                           + faturamento.AsString(),
                       ui::MsgDlgType::Error);
        }
    }

    // 7. Ledger account and cost object under the unified chart of accounts.
    if (detalhe && detalhe->plano_contas_unificado == 1) {
        const data::Field& empenho = n.FieldByName(QStringLiteral("CODIGO_EMPENHO"));
        // Called before Q_ContaContabil is read below, with 0 standing for a note that has no
        // commitment code.
        detalhe->verifica_conta_contabil(empenho.IsNull() ? 0.0 : empenho.AsFloat());
        data::Query& conta = detalhe->Q_ContaContabil;
        // A closed or empty account query reads as 0 for every column, so the tests below need no
        // check of their own for a missing account.
        auto valorConta = [&conta](const char* c) {
            return conta.Active() && !conta.IsEmpty() ? conta.FieldByName(QString::fromLatin1(c)).AsFloat() : 0.0;
        };
        if (valorConta("possui_objeto_custo") == 1) {
            data::Query q;
            q.SQL.Add(QStringLiteral("SELECT /*PRG #6773*/ O.CODIGO_OBJETO_CUSTO \"Objeto Custo\", O.DESCRICAO \"Descrição\" "
                                     "FROM NORVA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1 "));
            q.SQL.Add(QStringLiteral(" AND O.CODIGO_OBJETO_CUSTO IN (SELECT CO.CODIGO_OBJETO_CUSTO FROM norva_fis.conta_contabil_objeto_custo CO"));
            q.SQL.Add(QStringLiteral("                                WHERE CO.CODIGO_CONTA_CONTABIL = :codigo_conta_contabil)"));
            q.SQL.Add(QStringLiteral(" AND O.CODIGO_OBJETO_CUSTO = :codigo_objeto_custo"));
            q.ParamByName(QStringLiteral("codigo_conta_contabil")).SetAsFloat(valorConta("codigo_conta_contabil"));
            // Bound as a variant so that an empty cost object stays null. In SQL null equals
            // nothing, so the query comes back empty and an account that has cost objects refuses
            // a note without one.
            q.ParamByName(QStringLiteral("codigo_objeto_custo")).setValue(n.FieldByName(QStringLiteral("codigo_objeto_custo")).value());
            q.Open();
            if (q.IsEmpty())
                recusa(QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "),
                       ui::MsgDlgType::Error);
        }
        // Clears the cost object in the row being posted, without a message. Since a missing
        // account also reads as 0, the field is cleared in that case as well.
        if (valorConta("possui_centro_custo") == 0 && !n.FieldByName(QStringLiteral("codigo_objeto_custo")).IsNull())
            n.FieldByName(QStringLiteral("codigo_objeto_custo")).Clear();
        if (!empenho.IsNull()) {
            data::Query q;
            // The account must be active, of financial type 1 and without child accounts. It may
            // belong to the note's company itself or to a company that lists the note's company as
            // its branch; the one company parameter serves both conditions.
            q.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #6773*/ E.CODIGO_EMPENHO
  FROM NORVA_GER.EMPENHO E
  JOIN NORVA_FIS.CONTA_CONTABIL CC ON E.CODIGO_EMPENHO = CC.CONTA
 WHERE E.ATIVO = 1
   AND E.TIPO_EMPENHO_FINANCEIRO = 1
   AND (CC.CODIGO_EMPRESA = :CODIGO_EMPRESA
        OR CC.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM NORVA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :CODIGO_EMPRESA))
   AND NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0
   AND E.CODIGO_EMPENHO = :CODIGO_EMPENHO)"));
            q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(numero(n, "CODIGO_EMPRESA"));
            q.ParamByName(QStringLiteral("CODIGO_EMPENHO")).SetAsFloat(empenho.AsFloat());
            q.Open();
            if (q.IsEmpty())
                recusa(QStringLiteral("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! "
                                      "É necessário configurá-la no cadastro de Plano de Contas! "),
                       ui::MsgDlgType::Error);
        }
    }

    // 8. Category change between categories of different kinds.
    if (alterado(n, "SEQUENCIAL_CATEGORIA_ENTRADA")) {
        const data::Field& categoria = n.FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"));
        data::Query q;
        // Joins the two categories into a single row. If either is missing, as when the old value
        // is null, there is no row and the change is accepted.
        q.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #6773*/ cen.imprime_nota_devolucao imprime_new, ceo.imprime_nota_devolucao imprime_old,
       cen.controle_patrimonial patrimonial_new, ceo.controle_patrimonial patrimonial_old,
       ceo.sequencial_categoria_entrada sequencial_categoria_antiga
  FROM norva_mat.categoria_nota_entrada cen, norva_mat.categoria_nota_entrada ceo
 WHERE cen.sequencial_categoria_entrada = :categoria_nova
   AND ceo.sequencial_categoria_entrada = :categoria_antiga)"));
        q.ParamByName(QStringLiteral("categoria_nova")).setValue(categoria.value());
        q.ParamByName(QStringLiteral("categoria_antiga")).setValue(categoria.OldValue());
        q.Open();
        if (!q.IsEmpty()) {
            const QString antiga = QString::number(q.FieldByName(QStringLiteral("sequencial_categoria_antiga")).AsInteger());
            const QString nova = QString::number(categoria.AsInteger());
            const double imprimeNova = numero(q, "imprime_new");
            const double patrimonialNova = numero(q, "patrimonial_new");
            // A difference in either direction is refused; the new flag just picks the wording.
            // Old 1 and new 0 gives the message about leaving a printing category, old 0 and new 1
            // the opposite one.
            if (imprimeNova != numero(q, "imprime_old"))
                recusa(imprimeNova == 0 ? QStringLiteral("Não é possível alterar a categoria ") + antiga + QStringLiteral(" que imprime nota, para a ")
                                              + nova + QStringLiteral(" que não imprime!")
                                        : QStringLiteral("Não é possível alterar a categoria ") + antiga
                                              + QStringLiteral(" que não imprime nota, para a ") + nova + QStringLiteral(" que imprime!"),
                       ui::MsgDlgType::Error);
            // Tested on its own, so two categories that agree on printing can still be refused for
            // differing on asset generation.
            if (patrimonialNova != numero(q, "patrimonial_old"))
                recusa(patrimonialNova == 0
                           ? QStringLiteral("Não é possível alterar a categoria ") + antiga + QStringLiteral(" que Gera Patrimonio/Bem, para a ")
                                 + nova + QStringLiteral(" que Não Gera Patrimonio/Bem!")
                           : QStringLiteral("Não é possível alterar a categoria ") + antiga
                                 + QStringLiteral(" que Não Gera Patrimonio/Bem, para a ") + nova + QStringLiteral(" que Gera Patrimonio/Bem!"),
                       ui::MsgDlgType::Error);
        }
    }

    // 9. Access key, for the document models that carry one.
    if (detalhe && habilitado(detalhe->DBEdit_ChaveAcessoNFe)) {
        QWidget* chave = detalhe->DBEdit_ChaveAcessoNFe;
        // The detail's key control decides whether a key is demanded: enabled means the model
        // carries one. Its own flag is used because isEnabled would also be false under a disabled
        // container and would skip the check.
        if (vazio(n, "CHAVE_ACESSO_NFE"))
            recusa(QStringLiteral("Para o Modelo de Documento Digitado é Obrigatório Informar a Chave de Acesso!"), ui::MsgDlgType::Warning,
                   chave, true);
        bool serieNumerica = false;
        // The series goes to the key check as a number, so the text must convert whole: "001"
        // becomes 1, while "U" or an empty series is refused.
        const int serie = texto(n, "SERIE").toInt(&serieNumerica);
        if (!serieNumerica)
            recusa(QStringLiteral("Para Documento Eletrônico é Permitido Apenas Série Numérica, Por Favor Verifique!"),
                   ui::MsgDlgType::Warning, detalhe->DBEdit44, true);
        const QString uf = texto(n, "uf_cliente_fornecedor");
        data::Query q;
        q.SQL.Add(QStringLiteral("SELECT /*PRG #1754*/ codigo_orgao_sefaz FROM norva_mat.estado"));
        q.SQL.Add(QStringLiteral("WHERE UF = :uf "));
        q.ParamByName(QStringLiteral("uf")).SetAsString(uf);
        q.Open();
        // The state's row and its Sefaz code are settled before the key is examined, because that
        // code is one of the values the key is checked against. These refusals focus nothing, as
        // the correction belongs in another register.
        if (q.IsEmpty())
            recusa(QStringLiteral("Estado (") + uf
                       + QStringLiteral(") Informado no Cadastro do fornecedor, Não Informado no Cadastro de Estado, Por Favor Verifique o Cadastro!"),
                   ui::MsgDlgType::Warning);
        const int orgao = q.FieldByName(QStringLiteral("codigo_orgao_sefaz")).AsInteger();
        // A state that is registered but has no code is told apart from one that is not registered
        // at all.
        if (orgao == 0)
            recusa(QStringLiteral("É Necessário informar o Código do Orgão Sefaz para o Estado ") + uf
                       + QStringLiteral(", Essa Código deve ser informado no Cadastro de estado!"),
                   ui::MsgDlgType::Warning);
        // Checks the key against the header's own values: state code, supplier CNPJ, emission,
        // model, series and number. An empty answer means accepted; any other text is the message
        // to show. The supplier CNPJ is the one step 3 looked up.
        const QString resultado = U_NORVA::ValidaChaveAcesso(
            texto(n, "CHAVE_ACESSO_NFE"), orgao, texto(n, "CGC_FORNECEDOR"), emissao,
            n.FieldByName(QStringLiteral("CODIGO_MODELO_DOCUMENTO")).AsInteger(), serie,
            n.FieldByName(QStringLiteral("NOTA_ENTRADA")).AsInteger(), QString());
        if (!resultado.isEmpty()) recusa(resultado, ui::MsgDlgType::Warning, chave, true);
    }
}

void TF_NotasEntrada::Q_Nota_EntradaAfterPost(data::DataSet& DataSet)
{
    const int sequencial = DataSet.FieldByName(QStringLiteral("sequencial_nota_entrada")).AsInteger();
    // A row without a number has nothing for the database to update.
    if (sequencial == 0) return;
    // Inside a save the header is not written yet; the save runs the update after it.
    if (AdiaAtualizacaoNota) {
        // Holds one number, so a second post before the save runs the update would replace the
        // first.
        atualizacaoPendente_ = sequencial;
        return;
    }
    AtualizaNotaEntrada(sequencial);
}

void TF_NotasEntrada::ExecutaAtualizacaoPendente()
{
    const double sequencial = atualizacaoPendente_;
    // Cleared before the call, so that neither an error in the update nor a second call can run it
    // again for the same note.
    atualizacaoPendente_ = 0;
    if (sequencial != 0) AtualizaNotaEntrada(sequencial);
}

// Runs the database procedure for one note. Called from a save it takes part in that transaction,
// so an error here also rolls back the header; called straight from the after-post handler it has
// no such protection from this class.
void TF_NotasEntrada::AtualizaNotaEntrada(double Sequencial)
{
    data::Query q;
    q.SQL.Add(QStringLiteral("BEGIN"));
    q.SQL.Add(QStringLiteral(" NORVA_MAT.ATUALIZA_NOTA_ENTRADA(:SEQUENCIAL_NOTA);"));
    q.SQL.Add(QStringLiteral("END;"));
    q.ParamByName(QStringLiteral("SEQUENCIAL_NOTA")).SetAsFloat(Sequencial);
    q.ExecSQL();
}

}  // namespace invoices
