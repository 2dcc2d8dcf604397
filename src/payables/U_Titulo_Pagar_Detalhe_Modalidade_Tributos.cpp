// Tax payments on the modality form: the INSS payment code that six tabs look up in the
// personnel module's parameters, Unibanco's fixed list of GPS payment codes with the document
// that identifies the contributor, and the FGTS boxes of the bar-code payments.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade_Controles.h"

#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Reads the literal as UTF-8, which keeps accented text such as "Código" intact. The fromLatin1
// calls in this file carry plain ASCII only, so text with accents has to come through here.
QString L(const char* s) { return QString::fromUtf8(s); }

// A null data set counts as not being edited, so callers can pass MainTable without checking it
// first. The exit and FGTS handlers use the answer to leave a record that is merely displayed
// alone; the search handlers use it to decide whether Edit() must be called before a field is
// written.
bool emEdicao(const data::DataSet* ds)
{
    return ds && (ds->State() == data::DataSetState::Edit || ds->State() == data::DataSetState::Insert);
}

using modalidade::pesquisa;

}  // namespace

// The GPS payment codes, grouped by the document that identifies the contributor: 1 DEBCAD,
// 2 reference, 3 CNPJ, 6 CEI, 7 NIT/PIS/PASEP, 8 NB, 9 collection-title number.
const std::vector<TCodigoGPS>& CodigosGPS()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The document type is text, not a number, because it is written as a quoted
    // literal into the SQL and stored as a string in TIPO_DOCUMENTO.
    static const std::vector<TCodigoGPS> c = {
        {1007, "Contribuinte Individual - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
        {1104, "Contribuinte Individual - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
        {1120, "Contribuinte Individual - Recolhimento Mensal - Com dedução de 45% (Lei nº 9.876/99) - NIT/PIS/PASEP", "7"},
        {1147, "Contribuinte Individual - Recolhimento Trimestral - Com dedução de 45% (Lei nº 9.876/99) - NIT/PIS/PASEP", "7"},
        {1201, "Contribuinte Individual - Recolhimento Mensal - DEBCAD (preenchimento exclusivo pelo INSS)", "1"},
        {1406, "Facultativo - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
        {1457, "Facultativo - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
        {1503, "Segurado Especial - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
        {1554, "Segurado Especial - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
        {1600, "Empregado Doméstico - Recolhimento Mensal - NIT/PIS/PASEP", "7"},
        {1651, "Empregado Doméstico - Recolhimento Trimestral - NIT/PIS/PASEP", "7"},
        {1708, "Recolhimento de Reclamatória Trabalhista - NIT/PIS/PASEP", "7"},
        {2003, "Simples - CNPJ", "3"},
        {2011, "Simples - Recolhimento em Juízo - CNPJ", "3"},
        {2020, "Simples - Órgão do Poder Público - Agência/Código/CNPJ", "3"},
        {2100, "Empresas em Geral CNPJ", "3"},
        {2119, "Empresas em Geral - Recolhimento em Juízo - CNPJ", "3"},
        {2208, "Empresas em Geral CEI", "6"},
        {2216, "Empresas em Geral - Recolhimento em Juízo - CEI", "6"},
        {2305, "Entidades Filantrópicas com Isenção Total ou Parcial - CNPJ", "3"},
        {2321, "Entidades Filantrópicas com Isenção Total ou Parcial - CEI", "6"},
        {2402, "Órgão do Poder Público - CNPJ", "3"},
        {2429, "Órgão do Poder Público - CEI", "6"},
        {2437, "Órgão do Poder Público - Recolhimento em Juízo - CNPJ", "3"},
        {2445, "Órgão do Poder Público - Agência/Código/CNPJ", "3"},
        {2500, "Recolhimento sobre Receita Bruta de Espetáculos Desportivos e Contratos de Patrocínio - CNPJ", "3"},
        {2607, "Recolhimento sobre Comercialização de Produto Rural - CNPJ", "3"},
        {2615, "Recolhimento sobre Comercialização de Produto Rural - Recolhimento em Juízo - CNPJ", "3"},
        {2631, "Contribuição retida sobre a NF/Fatura da Empresa Prestadora de Serviço CNPJ", "3"},
        {2640, "Contribuição retida sobre a NF/Fatura da Prestadora de Serviço - CNPJ (uso exclusivo do Órgão do Poder Público)", "3"},
        {2658, "Contribuição retida sobre a NF/Fatura da Empresa Prestadora de Serviço - CEI", "6"},
        {2682, "Contribuição retida sobre a NF/Fatura da Prestadora de Serviço - CEI (uso exclusivo do Órgão do Poder Público)", "6"},
        {2704, "Recolhimento sobre Comercialização de Produto Rural - Produtor Rural Pessoa Física - CEI", "6"},
        {2712, "Recolhimento sobre Comercialização de Produto Rural - Produtor Rural Pessoa Física - Recolhimento em Juízo - CEI", "6"},
        {2801, "Recolhimento de Reclamatória Trabalhista - CEI", "6"},
        {2810, "Recolhimento de Reclamatória Trabalhista - Recolhimento em Juízo - CEI", "6"},
        {2909, "Recolhimento de Reclamatória Trabalhista - CNPJ", "3"},
        {2917, "Recolhimento de Reclamatória Trabalhista - Recolhimento em Juízo - CNPJ", "3"},
        {3000, "ARO - Aviso de Regularização de Obra - CNPJ", "3"},
        {3107, "ARO - Aviso de Regularização de Obra - CEI", "6"},
        {3204, "Pagamento de Débito - DEBCAD (preenchimento exclusivo pelo INSS)", "1"},
        {4006, "Pagamento de Parcelamento - DEBCAD (preenchimento exclusivo pelo INSS)", "1"},
        {4103, "Pagamento de Parcelamento - CNPJ", "3"},
        {4200, "Pagamento de Débito Administrativo Número do Título de Cobrança (Preenchimento exclusivo pelo INSS)", "9"},
        {4308, "Pagamento de Parcelamento Administrativo - Número do Título de Cobrança (Preenchimento exclusivo pelo INSS)", "9"},
        {4316, "Pagamento de Parcelamento Administrativo - CNPJ", "3"},
        {5037, "Contribuição para o SEBRAE - CNPJ", "3"},
        {5045, "Contribuição para o SENAI - CNPJ", "3"},
        {5053, "Contribuição para o SESI - CNPJ", "3"},
        {5061, "Contribuição para o SENAC - CNPJ", "3"},
        {5088, "Contribuição para o SESC - CNPJ", "3"},
        {5096, "Contribuição para o SENAR - CNPJ", "3"},
        {5100, "Contribuição para o SEST - CNPJ", "3"},
        {5118, "Contribuição para o SENAT - CNPJ", "3"},
        {5126, "Contribuição para o SESCOOP - CNPJ", "3"},
        {5134, "Contribuição para o Salário-Educação - CNPJ", "3"},
        {6009, "Dívida Ativa - Cobrança Amigável - Referência", "2"},
        {6106, "Dívida Ativa - Parcelamento - Referência", "2"},
        {6203, "Dívida Ativa - Cobrança Judicial - Referência", "2"},
        {6300, "Dívida Ativa - Parcelamento Judicial - Referência", "2"},
        {6408, "Depósito Recursal - CNPJ", "3"},
        {6432, "Depósito Recursal - CEI", "6"},
        {6440, "Depósito Recursal - DEBCAD", "1"},
        {6459, "Devolução de Benefício Pago Indevidamente - NB", "8"},
        {6467, "Depósito Recursal - NIT/PIS/PASEP", "7"},
        {8001, "Dívida Ativa - Conversão de Depósito Judicial - Referência", "2"},
        {8109, "Dívida Ativa - Alienação de Bens - Referência", "2"},
        {8133, "Dívida Ativa - Acordo em Reclamatória Trabalhista - Referência", "2"},
        {8141, "Dívida Ativa - Leilão Judicial - Referência", "2"},
        {8150, "Dívida Ativa - Parcelamento Especial - Referência", "2"},
        {8168, "Dívida Ativa - Pagamento à Vista - Referência", "2"},
        {8176, "Dívida Ativa - Programa de Recuperação Fiscal - Referência", "2"},
        {8206, "Dívida Ativa - Parcelamento Excepcional - Referência", "2"},
        {8257, "Dívida Ativa - Outros Pagamentos - Referência", "2"},
        {9008, "Devolução de Benefício - Recolhimento Mensal - NB", "8"},
        {9016, "Devolução de Benefício - Recolhimento Parcelado - NB", "8"},
    };
    return c;
}

// Turns the list into a query that needs no table: one SELECT FROM DUAL for each code, glued with
// UNION ALL. Code 2003 becomes SELECT 2003 "Código", 'Simples - CNPJ' "Descrição", '3' "Tipo
// documento" FROM DUAL. Column order matters to callers that pick a column by position: 1 is the
// code, 3 the document type.
QString SqlCodigosGPS()
{
    QStringList linhas;
    bool primeira = true;
    for (const TCodigoGPS& c : CodigosGPS()) {
        QString descricao = L(c.descricao);
        // Doubles apostrophes, because the description is placed inside a quoted SQL literal and a
        // single one would end it early.
        descricao.replace(QLatin1Char('\''), QStringLiteral("''"));
        // The tag, present in the first SELECT only, and the code are filled in by separate arg
        // calls. Description and document type go in last and together, so a percent sign in a
        // description, as in "45% (Lei", cannot be taken for a placeholder by a later call.
        linhas << QStringLiteral("SELECT %1%2 \"Código\", '%3' \"Descrição\", '%4' \"Tipo documento\" FROM DUAL")
                      .arg(primeira ? QStringLiteral("/*PRG #6018 */ ") : QString())
                      .arg(c.codigo)
                      .arg(descricao, QString::fromLatin1(c.tipoDocumento));
        primeira = false;
    }
    // Position 3 is the document type, so rows come grouped by it and not by code: 1201, of type
    // 1, is listed ahead of 1007, of type 7. The order within one type is left to the database.
    return linhas.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 3");
}

// Runs after the bank tabs and their tax panels exist, since it looks up controls on them, and is
// meant to run once: it creates child controls and appends to CodigosPagamento. It first gathers
// the edit and button pairs, then attaches their handlers in one loop, and finally sets up
// Unibanco's fields and the FGTS boxes.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaTributos()
{
    // The data source belongs to the owning detail form and is only borrowed here. With an owner
    // of another class ds is null, and the controls created below are bound to no data.
    auto* detalhe = qobject_cast<TF_Titulo_Pagar_Detalhe*>(Owner());
    data::DataSource* ds = detalhe ? &detalhe->DS_Titulo_Modalidade : nullptr;
    // The INSS payment code of the six tabs that carry it.
    for (TAbaBanco* b : {&Itau, &Bradesco}) {
        QWidget* painel = b->paineisTributo["Codigo"];
        // Searches by type alone, so the panel must hold exactly one DBEdit for the result to be
        // certain. The edit is then renamed with the tab's suffix, which keeps the names of the
        // two banks apart.
        auto* e = painel->findChild<ui::DBEdit*>();
        e->setObjectName("dbtCodigoPagamento" + b->sufixo);
        e->resize(80, e->height());
        auto* psq = new ui::SpeedButton(painel, "psqCodigoPagamento" + b->sufixo, QStringLiteral("..."));
        // Places are counted from the edit's left side: it is 80 wide, the button starts at 84 and
        // ends at 108, and the description starts at 116. A change to the edit's width means
        // moving the other two.
        ui::setBounds(psq, e->x() + 84, 3, 24, 22);
        auto* desc = new ui::DBText(painel, "DBTextCodigoPagamento" + b->sufixo);
        desc->SetDataSource(ds);
        desc->SetDataField(QStringLiteral("DESCRICAO_PARAMETRO_PAG_INSS"));
        ui::setBounds(desc, e->x() + 116, 5, 400, 20);
        CodigosPagamento.push_back({e, psq, false});
    }
    // HSBC's controls are found by object name, so renaming them on the tab breaks the lookup, and
    // the loop below uses the pointers directly. The true sets the hsbc flag, which changes both
    // the lookup on exit and the F3 condition.
    CodigosPagamento.push_back({TabSheet1->findChild<ui::DBEdit*>(QStringLiteral("DBEdit11")),
                                TabSheet1->findChild<ui::SpeedButton*>(QStringLiteral("SpeedButton9")), true});
    for (TAbaLista* l : {&Banrisul, &Sofisa, &Sicoob}) {
        const bool sicoob = l == &Sicoob;
        // Sicoob's controls have names of their own, while Banrisul's and Sofisa's are put
        // together from the tab's nome. These strings must match the names given where the
        // controls are created.
        CodigosPagamento.push_back(
            {l->tributo->findChild<ui::DBEdit*>(sicoob ? QStringLiteral("Edt_CodigoPagamentoSicoob") : "edt" + l->nome + "TributoCodPagamento"),
             l->tributo->findChild<ui::SpeedButton*>(sicoob ? QStringLiteral("SpBCodigoPagamentoSicoob") : "btn" + l->nome + "TributoCodPagamento"),
             false});
    }
    // The handlers capture the index and not the reference m, so they still find their entry if
    // the vector moves its elements. Positions must stay fixed from here on: removing or
    // reordering entries would tie an edit to another tab's button.
    for (std::size_t i = 0; i < CodigosPagamento.size(); ++i) {
        TCodigoPagamento& m = CodigosPagamento[i];
        m.edit->OnExit = [this, i](QObject*) { CodigoPagamentoExit(CodigosPagamento[i]); };
        m.psq->OnClick = [this, i](QObject*) { PsqCodigoPagamentoClick(CodigosPagamento[i]); };
        m.edit->OnKeyDown = [this, i](QObject*, int& k, Qt::KeyboardModifiers) {
            TCodigoPagamento& x = CodigosPagamento[i];
            // F3 does the same as the button. On HSBC it works whatever the button's state; on the
            // other tabs the button must be enabled and visible, so the key cannot open a search
            // that the screen has withheld.
            if (k == Qt::Key_F3 && (x.hsbc || (x.psq->isEnabled() && x.psq->isVisible()))) PsqCodigoPagamentoClick(x);
        };
    }

    // Unibanco: the GPS code and the document type, each with the fixed list.
    auto* receita = new ui::Panel(Unb.tributo, QStringLiteral("pnlCodReceitaUnb"));
    receita->SetBevelOuter(ui::BevelKind::None);
    ui::setAlign(receita, ui::Align::Top, 28);
    ui::setBounds(new ui::Label(receita, QStringLiteral("lblCodReceitaUnb"), L("Código Receita (Tributo)")), 8, 6, 300, 16);
    // The edit spans 330 to 530 and the button starts at 534, the same place as the document
    // type's button, which lines the two up.
    dbeCodReceitaUnb = modalidade::edita(receita, QStringLiteral("dbeCodReceitaUnb"), ds, "CODIGO_RECEITA_TRIBUTO", 330, 3, 200);
    // The button already exists on the form and is moved into the new panel; its bounds are set
    // afterwards because they are relative to the new parent.
    psqCodPagGPSUnb->setParent(receita);
    ui::setBounds(psqCodPagGPSUnb, 534, 3, 24, 22);
    QWidget* documento = Unb.paineisTributo["Documento"];
    dbeTipoDocUnb = documento->findChild<ui::DBEdit*>();
    dbeTipoDocUnb->setObjectName(QStringLiteral("dbeTipoDocUnb"));
    psqTipoDocUnb = new ui::SpeedButton(documento, QStringLiteral("psqTipoDocUnb"), QStringLiteral("..."));
    ui::setBounds(psqTipoDocUnb, 534, 3, 24, 22);
    psqCodPagGPSUnb->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::psqCodPagGPSUnbClick);
    psqTipoDocUnb->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::psqTipoDocUnbClick);
    dbeCodReceitaUnb->OnKeyDown = [this](QObject*, int& k, Qt::KeyboardModifiers) {
        // isVisible is also false while a parent such as the tab or panel is hidden, so the key
        // follows what is on screen.
        if (k == Qt::Key_F3 && psqCodPagGPSUnb->isVisible()) psqCodPagGPSUnbClick(psqCodPagGPSUnb);
    };
    dbeTipoDocUnb->OnKeyDown = [this](QObject*, int& k, Qt::KeyboardModifiers) {
        if (k == Qt::Key_F3 && psqTipoDocUnb->isVisible()) psqTipoDocUnbClick(psqTipoDocUnb);
    };

    // FGTS: Banco do Brasil's and Real's boxes on their boleto pages, the database-list
    // banks' on their bills-and-taxes pages.
    ChecksFgts = {BB.pagamentoFgts, Real.pagamentoFgts};
    for (auto [l, nome] : {std::pair{&Sicoob, "CkBPgtoFGTSSicoob"}, std::pair{&Sofisa, "cxDBCheckBox1"}, std::pair{&Banrisul, "cxDBCheckBox2"}}) {
        auto* c = new ui::DBCheckBox(l->contas, QString::fromLatin1(nome), QStringLiteral("Pagamento de FGTS"));
        c->SetDataSource(ds);
        c->SetDataField(QStringLiteral("PAGAMENTO_FGTS"));
        // The box stores 1 or 0 in PAGAMENTO_FGTS, and PagamentoFgtsChange compares the field with
        // 1. Changing the checked value here means changing that test too.
        c->ValueChecked = QStringLiteral("1");
        c->ValueUnchecked = QStringLiteral("0");
        ui::setBounds(c, 700, 132, 170, 22);
        ChecksFgts.push_back(c);
    }
    for (ui::DBCheckBox* c : ChecksFgts) c->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::PagamentoFgtsChange);
}

// Turns the code in the record into the parameter's id and description. It runs when the edit
// loses focus and again straight after a search, so both ways of entering a code end with the same
// lookup. It reads the code from the data set, not from the edit's text; Membro serves only to
// tell HSBC from the other tabs.
void TF_Titulo_Pagar_Detalhe_Modalidade::CodigoPagamentoExit(TCodigoPagamento& Membro)
{
    if (!emEdicao(MainTable)) return;
    data::Field& codigo = campo("CODIGO_PARAMETRO_PAG_INSS");
    // An empty or zero code counts as nothing entered: no lookup is made and no message shown.
    if (codigo.IsNull() || codigo.AsInteger() == 0) return;
    if (Membro.hsbc) {
        // HSBC looks each column up on its own and says nothing of an unknown code.
        const QVariant chave = codigo.AsInteger();
        campo("DESCRICAO_PARAMETRO_PAG_INSS").SetAsVariant(U_NORVA::BuscaValor(
            QStringLiteral("NORVA_RH.PARAMETRO_PAGAMENTO_INSS"), QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO"), QString(), chave));
        const QVariant id = U_NORVA::BuscaValor(QStringLiteral("NORVA_RH.PARAMETRO_PAGAMENTO_INSS"), QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS"),
                                                QStringLiteral("CODIGO"), QString(), chave);
        if (!id.isNull()) campo("ID_PARAMETRO_PAGAMENTO_INSS").SetAsVariant(id);
        return;
    }
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT /*PRG #6018 */ ID_PARAMETRO_PAGAMENTO_INSS, DESCRICAO   FROM NORVA_RH.PARAMETRO_PAGAMENTO_INSS  "
                                 "WHERE CODIGO = :CODIGO_PARAMETRO_PAG_INSS"));
    q.ParamByName(QStringLiteral("CODIGO_PARAMETRO_PAG_INSS")).SetAsInteger(codigo.AsInteger());
    q.Open();
    if (!q.IsEmpty()) {
        campo("ID_PARAMETRO_PAGAMENTO_INSS").SetAsVariant(q.FieldByName(QStringLiteral("ID_PARAMETRO_PAGAMENTO_INSS")).AsVariant());
        // Cut to 250 characters, the same limit that the search in PsqCodigoPagamentoClick applies
        // with SUBSTR.
        campo("DESCRICAO_PARAMETRO_PAG_INSS").SetAsString(q.FieldByName(QStringLiteral("DESCRICAO")).AsString().left(250));
        return;
    }
    ui::MessageDlg(L("Atenção! \nCódigo de Pagamento não localizado!"), ui::MsgDlgType::Error, ui::mbOK);
    // Id and description are cleared so that those of an earlier code do not stay beside one that
    // was not found. The typed code itself is kept, so the user can correct it.
    campo("ID_PARAMETRO_PAGAMENTO_INSS").Clear();
    campo("DESCRICAO_PARAMETRO_PAG_INSS").Clear();
}

// Searches the INSS parameters by description and stores the chosen code, then lets
// CodigoPagamentoExit fill in the rest.
void TF_Titulo_Pagar_Detalhe_Modalidade::PsqCodigoPagamentoClick(TCodigoPagamento& Membro)
{
    if (ui::canFocus(Membro.edit)) SetActiveControl(Membro.edit);
    const QVariant v = pesquisa(L("SELECT /*PRG #6018 */ codigo \"Código\", SUBSTR(descricao, 1, 250) \"Descrição\" "
                                  "FROM NORVA_RH.PARAMETRO_PAGAMENTO_INSS WHERE descricao Like :WordSearch"),
                                1, true);
    // With no value returned, or no open data set to receive it, the record stays as it was and is
    // not put into edit.
    if (v.isNull() || !MainTable || !MainTable->Active()) return;
    // Has to come before the write and the lookup, because CodigoPagamentoExit returns at once on
    // a record that is not being edited. On a browsed record the sequence is Edit, code stored,
    // then id and description loaded.
    if (!emEdicao(MainTable)) MainTable->Edit();
    campo("CODIGO_PARAMETRO_PAG_INSS").SetAsVariant(v);
    CodigoPagamentoExit(Membro);
}

// Stores only the payment code, taken from column 1. The document type that goes with it is not
// filled in: after choosing 2208 the user still picks type 6 with the other button.
void TF_Titulo_Pagar_Detalhe_Modalidade::psqCodPagGPSUnbClick(QObject*)
{
    if (ui::canFocus(dbeCodReceitaUnb)) SetActiveControl(dbeCodReceitaUnb);
    const QVariant v = pesquisa(SQL_TipoDocUnb, 1, false);
    if (v.isNull() || !MainTable || !MainTable->Active()) return;
    if (!emEdicao(MainTable)) MainTable->Edit();
    campo("CODIGO_RECEITA_TRIBUTO").SetAsString(v.toString());
}

void TF_Titulo_Pagar_Detalhe_Modalidade::psqTipoDocUnbClick(QObject*)
{
    if (ui::canFocus(dbeTipoDocUnb)) SetActiveControl(dbeTipoDocUnb);
    // Uses the same query as the code search but asks for column 3, the place that "Tipo
    // documento" has in SqlCodigosGPS. Changing the column order there would put the wrong value
    // in TIPO_DOCUMENTO.
    const QVariant v = pesquisa(SQL_TipoDocUnb, 3, false);
    if (v.isNull() || !MainTable || !MainTable->Active()) return;
    if (!emEdicao(MainTable)) MainTable->Edit();
    campo("TIPO_DOCUMENTO").SetAsString(v.toString());
}

// Shared by the FGTS boxes of five banks, so it reads the field and not the box that was clicked.
// Outside edit and insert it does nothing.
void TF_Titulo_Pagar_Detalhe_Modalidade::PagamentoFgtsChange(QObject*)
{
    if (!emEdicao(MainTable)) return;
    // The contributor type is preset to 2 only on a new record with the box ticked; a change to an
    // existing record keeps the type it has, and unticking does not undo the preset.
    if (emInsercao() && campo("PAGAMENTO_FGTS").AsFloat() == 1) campo("TIPO_CONTRIBUINTE").SetAsString(QStringLiteral("2"));
    // Called last, for ticking and unticking alike, so the screen is set up with the contributor
    // type already in place.
    ConfiguraTelaModalidade();
}

}  // namespace payables
