/*
 * Builds and drives the form where a payable title's payment method is entered: bank, payment
 * form, value and the details each bank asks for. The constructor creates a page per bank, bound
 * to the detail form's payment-method data source, and fills the lists of pages that later methods
 * walk. On showing, the form points MainTable at that dataset, picks the page for the row's bank
 * and layout, and completes a new row from the supplier's register. Leaving the bank or
 * payment-form edit repeats the choice of page and layout. Saving commits pending input first, and
 * a separate button writes the account or PIX key back to the supplier.
 */
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade_Controles.h"

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Languages.h"

#include <QAbstractButton>

#include <optional>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

using modalidade::edita;
using modalidade::grupo;

// Captions with accents go through here so that their bytes are read as UTF-8; several plain ASCII
// ones are passed as they are.
QString L(const char* s) { return QString::fromUtf8(s); }

// The object name matters as much as the text: criaCodBar finds labels by it and criaIdiomas
// attaches translations to it. The size is fixed at 60 by 16, so callers with longer text resize
// the label afterwards.
ui::Label* rotulo(QWidget* p, const QString& nome, const QString& texto, int l, int t)
{
    auto* x = new ui::Label(p, nome, texto);
    ui::setBounds(x, l, t, 60, 16);
    return x;
}

// Panels aligned to the top stack under one another, so a hidden one gives its height back to
// those below it. A caller that wants a fixed place must reset the alignment first, as the
// constructor does for pnlTipoServPagBB.
ui::Panel* painel(QWidget* p, const QString& nome, int altura)
{
    auto* x = new ui::Panel(p, nome);
    x->SetBevelOuter(ui::BevelKind::None);
    ui::setAlign(x, ui::Align::Top, altura);
    return x;
}

// The tax panels: the word of the arrangement, the panel's name without the bank, its caption
// and the column its edit writes.
struct TPainelTributo {
    // The word is matched against the bank entry's list of panels and is also the key under which
    // the finished panel is stored in paineisTributo.
    const char* palavra;
    const char* nome;
    const char* caption;
    const char* campo;
};
// criaAbaBanco walks this table, not the bank's own list, so the order here is the order in which
// the panels are created on the tax sub-tabs. A word in a bank's entry that has no row here
// produces no panel.
const TPainelTributo kPaineisTributo[] = {
    {"Exercicio", "pnlDataExercicio", "Exercício", "EXERCICIO"},
    {"Parcela", "pnlParcelaTributo", "Número da Parcela / Notificação", "NUMERO_PARCELA_NOTIFICACAO"},
    {"Receita", "pnlReceitaTributo", "Valor Receita Bruta Acumulada", "VALOR_RECEITA_BRUTA_ACUMULADA"},
    {"Outras", "pnlValorOutrasEntidades", "Valor Outras Entidades", "VALOR_OUTRAS_ENTIDADES"},
    {"IE", "pnlIeTributo", "Inscrição Estadual / Cód. Município / N° Declaração", "INSCRICAO_ESTADUAL"},
    {"Divida", "pnlDividaAtivaTributo", "Código Dívida Ativa / N° Etiqueta", "CODIGO_DIVIDA_ATIVA"},
    {"Servico", "pnlTipoServicoTributo", "Tipo do Serviço / Tipo do Pagamento", "FINALIDADE_DOC"},
    {"FGTS", "pnlFGTS", "Identificação do FGTS", "ID_FGTS"},
    {"Honorario", "pnlHonorario", "Valor Honorário", "VALOR_HONORARIO"},
    {"Codigo", "pnlCodigoPagamento", "Código Pagamento", "CODIGO_PARAMETRO_PAG_INSS"},
    {"Referencia", "pnlNumReferencia", "Nº Referência (Tributo)", "NUMERO_REFERENCIA_TRIBUTO"},
    {"Documento", "pnlTipoDocumentoTrib", "Tipo Documento", "TIPO_DOCUMENTO"},
};

// The name a tax panel has on a bank's tab; a few keep the names they were given first.
QString nomePainel(const TPainelTributo& p, const QString& sufixo)
{
    // The normal case joins name and suffix: "pnlFGTS" with "Itau" gives "pnlFGTSItau". The two
    // tests below return the bare name instead, for example "pnlDataExercicio" for "Real".
    const QString base = QString::fromLatin1(p.nome);
    if (sufixo == "Real" && base == "pnlDataExercicio") return base;
    if (sufixo == "Itau" && base == "pnlCodigoPagamento") return base;
    return base + sufixo;
}

// The position is what counts: familia pairs these four items with the stored codes "01" to "04",
// and the item's index goes to LimiteChavePix for the length limit. Reordering them would change
// the meaning of stored rows.
const QStringList kTiposChave = {"Telefone", "E-mail", "CPF/CNPJ", QString::fromUtf8("Chave Aleatória")};

// The service types of the credit sub-tabs: Itau's, Bradesco's, Unibanco's, the others'.
const QStringList kServicoItau = {"Dividendos", QString::fromUtf8("Debêntures "), "Fornecedores", "Tributos", QString::fromUtf8("Salários"),
                                  "Fundos De Investimentos", "Sinistros De Seguros", QString::fromUtf8("Despesas Viajante Em Trânsito"),
                                  "Representantes Autorizados"};
// Runs in step with kServicoItau, nine entries each: the third service, "Fornecedores", is stored
// as "20". Add or remove entries in both lists together.
const QStringList kValoresItau = {"10", "15", "20", "22", "30", "40", "50", "60", "80"};
// Also used for the payment type on two PIX sub-tabs, so a change here shows in three places.
const QStringList kServicoBradesco = {QString::fromUtf8(" Crédito em Conta"), QString::fromUtf8("Pagamento de Aluguel/Condomínio"),
                                      QString::fromUtf8("Pagamento de Duplicata/Títulos"), "Pagamento de Dividendos",
                                      "Pagamento de Mensalidade Escolar", QString::fromUtf8("Pagamento de Salários"),
                                      "Pagamento a Fornecedores", QString::fromUtf8("Operações de Câmbios/Fundos/Bolsa de Valores"),
                                      QString::fromUtf8("Repasse de Arrecadação/Pagamento de Tributos")};
// Paired by position with kServicoBradesco: "Pagamento a Fornecedores" is seventh and is stored as
// "07".
const QStringList kValoresBradesco = {"01", "02", "03", "04", "05", "06", "07", "08", "09"};

}  // namespace

// The order of creation carries dependencies. The bank pages and list pages come first, because
// criaPix adds sub-tabs to their page controls, the bank-specific pieces are placed on their
// sheets, and criaCodBar walks AbasBanco and looks up controls already placed. Moving one of these
// calls earlier would make it work on null pointers.
TF_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade(QObject* owner)
    : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade"))
{
    SetCaption(QStringLiteral("Modalidade de Pagamento"));
    SetClientSize(940, 720);
    // With an owner of another class the cast gives null, and the controls are then created with a
    // null data source rather than failing here.
    auto* detalhe = qobject_cast<TF_Titulo_Pagar_Detalhe*>(owner);
    data::DataSource* ds = detalhe ? &detalhe->DS_Titulo_Modalidade : nullptr;

    B_AtualizaCadForn = ToolBar1->AddButton(QStringLiteral("B_AtualizaCadForn"), QStringLiteral("&Atualizar Fornecedor"),
                                            L("Atualizar dados de conta corrente no cadastro do fornecedor"),
                                            ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::B_AtualizaCadFornClick));
    B_Leitor = ToolBar1->AddButton(QStringLiteral("B_Leitor"), QStringLiteral("&Leitor"),
                                   L("Possibilita configurar o Dispositivo Óptico (Leitor CodBar)"),
                                   ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::B_LeitorClick));

    // The bank, the payment form and the value of the row.
    pnlCabecalho = new ui::Panel(this, QStringLiteral("pnlCabecalho"));
    ui::setAlign(pnlCabecalho, ui::Align::Top, 64);
    rotulo(pnlCabecalho, "Label1", QStringLiteral("Banco"), 8, 8);
    DBEdit2 = edita(pnlCabecalho, "DBEdit2", ds, "CODIGO_BANCO_MODALIDADE", 150, 4, 60);
    DBTextBancoModalidade = new ui::DBText(pnlCabecalho, QStringLiteral("DBTextBancoModalidade"));
    // This text shows the name that DBEdit2Exit looks up and writes to BANCO_MODALIDADE, so the
    // user sees which bank the typed code belongs to.
    DBTextBancoModalidade->SetDataSource(ds);
    DBTextBancoModalidade->SetDataField(QStringLiteral("BANCO_MODALIDADE"));
    ui::setBounds(DBTextBancoModalidade, 244, 6, 400, 20);
    rotulo(pnlCabecalho, "Label2", L("Forma de Lançamento"), 8, 36);
    dbeFormaLancamento = edita(pnlCabecalho, "dbeFormaLancamento", ds, "MODALIDADE_PAGAMENTO", 150, 32, 60);
    dbeFormaLancamento->setMaxLength(3);
    DBTextFormaLancamento = new ui::DBText(pnlCabecalho, QStringLiteral("DBTextFormaLancamento"));
    DBTextFormaLancamento->SetDataSource(ds);
    DBTextFormaLancamento->SetDataField(QStringLiteral("DESCRICAO_MODALIDADE"));
    ui::setBounds(DBTextFormaLancamento, 216, 34, 420, 20);
    rotulo(pnlCabecalho, "Label3", QStringLiteral("Valor"), 660, 8);
    DBEditValor = edita(pnlCabecalho, "DBEditValor", ds, "VALOR", 720, 4, 120);
    // Both edits act on exit rather than on each keystroke, so a half-typed bank or form code does
    // not trigger lookups or a change of page.
    DBEdit2->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit2Exit);
    dbeFormaLancamento->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::dbeFormaLancamentoExit);

    pnlObservacao = new ui::Panel(this, QStringLiteral("pnlObservacao"));
    ui::setAlign(pnlObservacao, ui::Align::Bottom, 56);
    rotulo(pnlObservacao, "Label4", L("Observação"), 8, 4);
    auto* obs = new ui::DBMemo(pnlObservacao, QStringLiteral("DBMemoObservacao"));
    obs->SetDataSource(ds);
    obs->SetDataField(QStringLiteral("OBSERVACAO_PAGFOR"));
    // The note can be read here but not typed; the memo is bound to the row's OBSERVACAO_PAGFOR.
    obs->SetReadOnly(true);
    ui::setBounds(obs, 100, 4, 790, 46);

    // The database-list banks' payment forms and options, for the row's bank.
    const std::pair<data::Query*, const char*> listas[] = {
        {&Q_ModalidadePagFor, "SELECT /*PRG #6018 */ modalidade_pagamento, descricao_modalidade, codigo_banco, tipo, eviar_observacao "
                              "FROM norva_fin.v_descricao_modalidade_pagto WHERE codigo_banco = :codigo_banco ORDER BY descricao_modalidade"},
        {&Q_FinalidadeDocPagto, "SELECT /*PRG #6018 */ finalidade_doc, descricao_finalidade_doc, codigo_banco "
                                "FROM norva_fin.v_finalidade_doc_pagto WHERE codigo_banco = :codigo_banco"},
        {&Q_CompTipoServicoPagto, "SELECT /*PRG #6018 */ comp_tipo_servico, descricao_comp_tipo_servico, codigo_banco "
                                  "FROM norva_fin.v_comp_tipo_servico_pagto WHERE codigo_banco = :codigo_banco"},
        {&Q_FinalidadeTedPagto, "SELECT /*PRG #6018 */ finalidade_ted, descricao_finalidade_ted, codigo_banco "
                                "FROM norva_fin.v_finalidade_ted_pagto WHERE codigo_banco = :codigo_banco"}};
    // The four queries are only prepared here, not opened. Each has the same single parameter,
    // given its type now so that the code which opens them needs to supply just the bank's value.
    for (const auto& [q, sql] : listas) {
        q->SQL.SetText(QString::fromLatin1(sql));
        q->ParamByName(QStringLiteral("codigo_banco")).DataType = data::FieldType::Float;
    }
    DS_ModalidadePagFor.SetDataSet(&Q_ModalidadePagFor);

    PageControl1 = new ui::PageControl(this, QStringLiteral("PageControl1"));
    // Takes the space left between the header aligned to the top and the note aligned to the
    // bottom.
    ui::setAlign(PageControl1, ui::Align::Client);

    // The banks whose payment forms are built in, each from its entry.
    for (const TBancoModalidade& d : Bancos())
        if (d.aba) {
            // The entry holds a pointer to member, which picks this form's own structure for the
            // bank. Entries without one are skipped, as they have no page built this way.
            TAbaBanco& b = this->*d.aba;
            // Keeps the address of the table entry, which criaCodBar dereferences later for the
            // bank number and accepted codes; the entry must therefore live as long as the form.
            b.descritor = &d;
            criaAbaBanco(d);
            // AbasBanco holds pointers to members of the form, so they stay valid however the list
            // grows. Later loops in criaCodBar, criaIdiomas, FormShow and MostraTabBanco rely on
            // it being filled here.
            AbasBanco.push_back(&b);
        }
    criaAbaLista(Banrisul, 41, QStringLiteral("Banrisul"), QStringLiteral("Banrisul"), QStringLiteral("tabBanrisul"));
    criaBanrisulPix();
    criaPagfor();
    TabHSBC = new ui::TabSheet(PageControl1, QStringLiteral("TabHSBC"), QStringLiteral("HSBC"));
    // This bank has two fixed sub-tabs and is built by hand, outside the table of banks, so it is
    // not in AbasBanco and loops over that list do not reach it.
    PageControl3 = new ui::PageControl(TabHSBC, QStringLiteral("PageControl3"));
    ui::setAlign(PageControl3, ui::Align::Client);
    TabSheet1 = new ui::TabSheet(PageControl3, QStringLiteral("TabSheet1"), L("Crédito em Conta Corrente"));
    TabSheet2 = new ui::TabSheet(PageControl3, QStringLiteral("TabSheet2"), L("Liquidação de Títulos em Carteira de Cobrança no HSBC"));
    {
        // The account data of an HSBC credit and its INSS payment code.
        const char* const rotulos[] = {"Banco", "Agência", "Dígito", "Conta", "Dígito"};
        const char* const campos[] = {"CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
                                      "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"};
        // The names do not follow the order of the fields: DBEdit9 is the branch digit and DBEdit8
        // the account. The arrays are read by the same index, so a swap in one of them would bind
        // an edit to the wrong column.
        const char* const nomes[] = {"DBEdit6", "DBEdit7", "DBEdit9", "DBEdit8", "DBEdit10"};
        const int xs[] = {8, 8, 240, 400, 640}, ys[] = {8, 40, 40, 40, 40}, ws[] = {70, 90, 40, 120, 40};
        // The bank sits alone on the first row at y 8 and the other four share the row at y 40.
        // Each edit starts 80 to the right of its label, so the account label at 400 has its edit
        // at 480.
        for (int i = 0; i < 5; ++i) {
            rotulo(TabSheet1, QString::fromLatin1("lblHSBC%1").arg(i), L(rotulos[i]), xs[i], ys[i] + 3);
            edita(TabSheet1, QString::fromLatin1(nomes[i]), ds, campos[i], xs[i] + 80, ys[i], ws[i]);
        }
        // Writes FINALIDADE_DOC, the same column as the service groups of the other banks, but
        // with this bank's own codes: "Tributos" is "95" here.
        auto* servico = grupo(TabSheet1, "VelmarDBRadioGroup12", L("Tipo do Serviço / Tipo do Pagamento"), ds, "FINALIDADE_DOC",
                              {"Fornecedores", L("Salários"), "Diversos", "Tributos"}, {"1", "2", "3", "95"}, 4);
        ui::setBounds(servico, 8, 72, 860, 56);
        auto* inss = new ui::Panel(TabSheet1, QStringLiteral("pnlCodigoPagamentoINSSHSBC"));
        ui::setBounds(inss, 8, 136, 860, 30);
        // The caption does not fit the 60 pixels rotulo gives, hence the new width of 150, which
        // ends before the edit at 160.
        rotulo(inss, "lblCodigoPagamentoINSSHSBC", L("Código Pagamento INSS"), 0, 6)->resize(150, 16);
        edita(inss, "DBEdit11", ds, "CODIGO_PARAMETRO_PAG_INSS", 160, 3, 80);
        ui::setBounds(new ui::SpeedButton(inss, QStringLiteral("SpeedButton9"), QStringLiteral("...")), 244, 3, 24, 22);
        auto* desc = new ui::DBText(inss, QStringLiteral("DBTextCodigoPagamentoINSSHSBC"));
        desc->SetDataSource(ds);
        desc->SetDataField(QStringLiteral("DESCRICAO_PARAMETRO_PAG_INSS"));
        ui::setBounds(desc, 276, 5, 580, 20);
        rotulo(TabSheet2, "lblBancoHSBCTT", QStringLiteral("Banco"), 8, 43);
        // criaLeiauteCodBar finds this edit by its name and uses it as the issuing bank's edit, so
        // renaming it here means changing the lookup there.
        edita(TabSheet2, "DBEdit13", ds, "CODIGO_BANCO_FORNECEDOR", 150, 40, 70);
        // Short-lived: criaLeiauteCodBar deletes this text and puts Label21 in its place, next to
        // the search button it adds.
        auto* nomeTT = new ui::DBText(TabSheet2, QStringLiteral("DBTextBancoCreditoHSBC"));
        nomeTT->SetDataSource(ds);
        nomeTT->SetDataField(QStringLiteral("BANCO_CREDITO"));
        ui::setBounds(nomeTT, 230, 42, 500, 20);
    }
    criaAbaLista(Safra, 422, QStringLiteral("Safra"), QStringLiteral("Safra"), QStringLiteral("tabSafra"));
    // A second pointer to the sheet that criaAbaLista has just made, so it can be read only after
    // that call; the same holds for tabSofisa and TbSSicoob.
    tabSafra = Safra.aba;
    criaAbaLista(Sofisa, 637, QStringLiteral("Sofisa"), QStringLiteral("Sofisa"), QStringLiteral("tabSofisa"));
    tabSofisa = Sofisa.aba;
    criaAbaLista(Sicoob, 756, QStringLiteral("Sicoob"), QStringLiteral("SICOOB"), QStringLiteral("TbSSicoob"));
    TbSSicoob = Sicoob.aba;
    // MostraTabBanco shows at most one of these pages, the one AbaListaModalidade returns, so a
    // new list page has to be added here to be hidden for other banks.
    AbasLista = {&Banrisul, &Safra, &Sofisa, &Sicoob};
    // Adds PIX sub-tabs to page controls of three banks, so it has to follow both the loop over
    // the banks and the creation of the Sofisa page.
    criaPix();

    // Bank-specific pieces the arrangement speaks of.
    pnlTipoServPagBB = painel(BB.credito, QStringLiteral("pnlTipoServPagBB"), 0);
    // The service group moves from the sheet into a panel of its own, so that the arrangement can
    // treat the panel as one piece.
    BB.tipoServico->setParent(pnlTipoServPagBB);
    // painel aligned the panel to the top with no height. Without dropping that alignment the
    // layout would override the bounds set next.
    ui::setAlign(pnlTipoServPagBB, ui::Align::None);
    ui::setBounds(pnlTipoServPagBB, 8, 68, 860, 56);
    // Coordinates now count from the panel, so 0, 0 inside a panel at 8, 68 leaves the group
    // exactly where criaAbaBanco had put it.
    ui::setBounds(BB.tipoServico, 0, 0, 860, 56);
    pnlPagadorItau = new ui::Panel(Itau.boleto, QStringLiteral("pnlPagadorItau"));
    // FormShow hides this panel before the page is arranged, so it appears only when the
    // arrangement for the row asks for it.
    ui::setBounds(pnlPagadorItau, 8, 156, 560, 30);
    rotulo(pnlPagadorItau, "Label5", QStringLiteral("Pagador"), 8, 6);
    edita(pnlPagadorItau, "dbePagadorItau", ds, "RAZAO_SOCIAL_PAGADOR", 100, 3, 450);
    pnlParcelaIpvaReal = new ui::Panel(Real.ipva, QStringLiteral("pnlParcelaIpvaReal"));
    ui::setBounds(pnlParcelaIpvaReal, 8, 66, 360, 30);
    rotulo(pnlParcelaIpvaReal, "Label6", QStringLiteral("Parcela"), 8, 6);
    // Bound to the same column as the instalment panel of the tax sub-tabs, so the two edits are
    // views of one value in the row.
    edita(pnlParcelaIpvaReal, "dbeParcelaIpvaReal", ds, "NUMERO_PARCELA_NOTIFICACAO", 100, 3, 100);
    pnlFilialCCCtb = new ui::Panel(Ctb.credito, QStringLiteral("pnlFilialCCCtb"));
    ui::setBounds(pnlFilialCCCtb, 8, 236, 360, 30);
    rotulo(pnlFilialCCCtb, "Label7", L("Código Filial"), 8, 6);
    edita(pnlFilialCCCtb, "dbeFilialCitiBank", ds, "CODIGO_FILIAL", 100, 3, 60);
    psqBancoSantander1 = new ui::SpeedButton(Santander.credito, QStringLiteral("psqBancoSantander1"), QStringLiteral("..."));
    // Fits against the supplier bank edit that criaAbaBanco places at 150 with width 60: the edit
    // ends at 210 and the button starts at 212.
    ui::setBounds(psqBancoSantander1, 212, 8, 24, 22);
    psqBancoReal1 = new ui::SpeedButton(Real.credito, QStringLiteral("psqBancoReal1"), QStringLiteral("..."));
    ui::setBounds(psqBancoReal1, 212, 8, 24, 22);
    psqCodPagGPSUnb = new ui::SpeedButton(Unb.tributo, QStringLiteral("psqCodPagGPSUnb"), QStringLiteral("..."));
    ui::setBounds(psqCodPagGPSUnb, 840, 4, 24, 22);

    criaFormasLancamento();
    // Needs TabSheet_terceiro from criaPagfor, TabSheet2 from above, and the list pages, since it
    // reads the names and children of their controls at once.
    criaCodBar();
    criaBancos();
    criaTributos();
    criaFormasProprias();
    criaAuxiliares();
    criaLeitor();
    // Reads the object names of the credit, boleto and tax sub-tabs, so it runs after the pages
    // are built.
    criaIdiomas();

    // The handlers are connected last, so page changes while the controls are being created do not
    // reach ConfiguraTelaModalidade through this event.
    PageControl1->OnChange = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::PageControl1Change);
    B_Grava->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::B_GravaClick);
    OnCreate = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::FormCreate);
    OnShow = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::FormShow);
}

// Builds one bank's page from its table entry: the favoured party on top, then a page control
// whose sub-tabs are made according to how many names the entry lists. Names are composed from a
// suffix, so controls of different banks can be told apart, and the pointers are kept in the
// bank's structure for the other methods. The list of sub-tabs must not be empty, because the
// suffix comes from its first name.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaAbaBanco(const TBancoModalidade& d)
{
    auto* detalhe = qobject_cast<TF_Titulo_Pagar_Detalhe*>(Owner());
    data::DataSource* ds = detalhe ? &detalhe->DS_Titulo_Modalidade : nullptr;
    TAbaBanco& b = this->*d.aba;
    const QStringList& subAbas = d.subAbas;
    const QStringList& paineis = d.paineis;
    const QString paginas = QString::fromLatin1(d.paginas);
    // Drops the first 12 characters, the length of "TabCreditoCC", and keeps the rest:
    // "TabCreditoCCItau" gives "Itau". The prefix itself is not checked, so the first name in the
    // entry has to begin with it.
    const QString s = subAbas.first().mid(QStringLiteral("TabCreditoCC").size());
    b.sufixo = s;
    b.aba = new ui::TabSheet(PageControl1, QString::fromLatin1(d.nomeAba), L(d.caption));

    // The favoured party: its name, then its person type and document.
    b.favorecido = painel(b.aba, "pnlFavorecido" + s, 30);
    rotulo(b.favorecido, "lblFavorecido" + s, QStringLiteral("Favorecido"), 8, 7);
    edita(b.favorecido, "dbeFavorecido" + s, ds, "RAZAO_SOCIAL_FAVORECIDO", 100, 4, 500);
    b.dadosFavorecido = painel(b.aba, "pnlDadosFavorecido" + s, 60);
    // Stores "F" or "J" rather than the caption. FormShow finds this group again by its column and
    // locks it when the title already names a favoured party.
    b.tipoPessoa = grupo(b.dadosFavorecido, "rgTipoPessoa" + s, QString(), ds, "TIPO_PESSOA_FAVORECIDO",
                         {L("Física"), L("Jurídica")}, {"F", "J"}, 2);
    ui::setBounds(b.tipoPessoa, 8, 2, 200, 56);
    rotulo(b.dadosFavorecido, "lblCNPJCPF" + s, QStringLiteral("CNPJ/CPF"), 220, 26);
    edita(b.dadosFavorecido, "dbeCNPJCPF" + s, ds, "CNPJ_CPF_FAVORECIDO", 300, 22, 160);

    b.paginas = new ui::PageControl(b.aba, paginas);
    ui::setAlign(b.paginas, ui::Align::Client);
    const char* const captions[] = {"Crédito em Conta", "Liquidação de Títulos em Carteira de Cobrança", "Tributo", "Ipva",
                                    "Contas e Tributos com Código de Barras"};
    ui::TabSheet** destinos[] = {&b.credito, &b.boleto, &b.tributo, &b.ipva, &b.contas};
    // The sub-tabs go by position: the first name is the credit sheet, the second the boleto
    // sheet, then tax, IPVA and bills. An entry may stop early but cannot skip one, and more than
    // five names would run past both arrays. The blocks below test the pointers of the optional
    // sheets.
    for (int i = 0; i < subAbas.size(); ++i) *destinos[i] = new ui::TabSheet(b.paginas, subAbas[i], L(captions[i]));

    // Account credit: the supplier's bank and account, the service type, the clearing chamber.
    QWidget* c = b.credito;
    const char* const rotulos[] = {"Banco Fornec.", "Agência", "Dígito", "Conta", "Dígito"};
    rotulo(c, "lblCodBancoForn" + s, L(rotulos[0]), 8, 12);
    // For the suffix "BB" the edit has no suffix in its name, unlike the labels around it; code
    // that searches by name has to allow for that.
    b.bancoFornecedor = edita(c, "dbeCodBancoForn" + (s == "BB" ? QString() : s), ds, "CODIGO_BANCO_FORNECEDOR", 150, 8, 60);
    auto* nomeBanco = new ui::DBText(c, "DBTextBancoForn" + s);
    nomeBanco->SetDataSource(ds);
    // Shows BANCO_CREDITO, which DBEdit2Exit fills with the name belonging to the supplier's bank
    // code.
    nomeBanco->SetDataField(QStringLiteral("BANCO_CREDITO"));
    ui::setBounds(nomeBanco, 244, 10, 400, 20);
    const int xs[] = {8, 220, 330, 560};
    const int ws[] = {90, 40, 120, 40};
    const char* const campos[] = {"CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR",
                                  "DIGITO_CONTA_FORNECEDOR"};
    const char* const nomes[] = {"dbeAgencia", "dbeDigitoAgencia", "dbeConta", "dbeDigitoConta"};
    ui::DBEdit** edits[] = {&b.agencia, &b.digitoAgencia, &b.conta, &b.digitoConta};
    for (int i = 0; i < 4; ++i) {
        // Label i takes rotulos[i + 1], as entry 0 is the bank's label above. Digit edits, at odd
        // positions, start 50 after their label and the wider ones 70: the account goes to 400 and
        // its digit to 610. The labels are kept so that the screen's arrangement can reach them.
        b.rotulosConta[i] = rotulo(c, QString::fromLatin1("lblConta%1").arg(i) + s, L(rotulos[i + 1]), xs[i], 40);
        *edits[i] = edita(c, QString::fromLatin1(nomes[i]) + s, ds, campos[i], xs[i] + (i % 2 ? 50 : 70), 36, ws[i]);
    }
    // The default for banks without a list of their own. Captions and values are replaced as a
    // pair below, because the group matches them by position.
    QStringList servicos = {"Pagamento Fornecedor", L("Pagamento Salários"), "Pagamentos Diversos"}, valores = {"20", "30", "98"};
    if (s == "Itau") servicos = kServicoItau, valores = kValoresItau;
    else if (s == "Bradesco") servicos = kServicoBradesco, valores = kValoresBradesco;
    else if (s == "Unb")
        servicos = {"Fornecedores", L("Salários"), "Diversos", "Tributos", "Ordem de Pagamento", "Cheque Administrativo"},
        valores = {"1", "2", "3", "4", "7", "8"};
    b.tipoServico = grupo(c, "rgTipoServico" + s, L("Tipo do Serviço"), ds, "FINALIDADE_DOC", servicos, valores, 3);
    // More than three services get a height of 100 in place of 56, as the three columns then need
    // further rows.
    ui::setBounds(b.tipoServico, 8, 68, 860, servicos.size() > 3 ? 100 : 56);
    // The stored codes are "700" for DOC, "018" for TED and "009" for PIX, held in
    // CODIGO_COMPENSACAO.
    b.camaraCompensacao = grupo(c, "rgCamaraCompensacao" + s, L("Câmara de Compensação"), ds, "CODIGO_COMPENSACAO",
                                {"DOC", "TED", "PIX"}, {"700", "018", "009"}, 3);
    // Placed under the service group, whatever its height. QRect's bottom is top plus height minus
    // one, so a group of 56 at y 68 puts this one at 123 + 8 = 131, and one of 100 puts it at 175.
    ui::setBounds(b.camaraCompensacao, 8, b.tipoServico->geometry().bottom() + 8, 420, 56);
    // For this bank the third choice is a special TED with code "8", not PIX. Items and values
    // change together, or the third item would still store "009".
    if (s == "Unb") b.camaraCompensacao->SetItems({"DOC", "TED", "TED Especial"}), b.camaraCompensacao->Values = QStringList{"700", "018", "8"};

    // Boletos: the service type and the place of the bar code.
    if (b.boleto) {
        // Uses the same FINALIDADE_DOC column as the service group of the credit sub-tab, so
        // changing one changes what the other shows.
        b.tipoServicoDup = grupo(b.boleto, "rgTipoServicoDup" + s, QStringLiteral("Tipo do Serviço"), ds, "FINALIDADE_DOC",
                                 {"Pagamento Fornecedores", "Pagamentos Diversos", "Tributos"}, {"20", "98", "22"}, 3);
        ui::setBounds(b.tipoServicoDup, 8, 8, 860, 56);
        // The name must agree with rotuloCodBar in the bank's entry, by which criaCodBar looks
        // this label up.
        rotulo(b.boleto, s == "Bradesco" ? QStringLiteral("Label230") : "lblCodBar" + s, L("Código de Barra"), 8, 84);
        // A plain edit, not bound to the row: what is typed has to be handled by its exit event,
        // and FormShow has to empty it between rows.
        b.codigoBarras = new ui::Edit(b.boleto, "edtCodBar" + s);
        b.codigoBarras->setMaxLength(kLimiteCodigoDigitado);
        ui::setBounds(b.codigoBarras, 150, 80, 360, 22);
        b.tipoLayout = new ui::RadioGroup(b.boleto, "rgTipoLayout" + s, QStringLiteral(" Tipo Lay-Out "));
        // Item 0 means the bar code and item 1 the typed line; FormShow goes back to item 0 each
        // time the form is shown.
        b.tipoLayout->SetItems({L("Código de Barra"), L("Linha Digitável")});
        b.tipoLayout->SetColumns(2);
        ui::setBounds(b.tipoLayout, 580, 66, 288, 56);
        b.pagamentoFgts = new ui::DBCheckBox(b.boleto, "ckPagFGTS" + s, QStringLiteral("Pagamento de FGTS"));
        b.pagamentoFgts->SetDataSource(ds);
        b.pagamentoFgts->SetDataField(QStringLiteral("PAGAMENTO_FGTS"));
        // The column holds "1" or "0", so both values are spelled out for the check box.
        b.pagamentoFgts->ValueChecked = QStringLiteral("1");
        b.pagamentoFgts->ValueUnchecked = QStringLiteral("0");
        ui::setBounds(b.pagamentoFgts, 8, 128, 200, 22);
    }

    // Taxes without bar code: one panel per field, stacked so that hidden ones leave no gap.
    if (b.tributo) {
        // The reference number's panel exists on each tax sub-tab, whatever the entry lists; the
        // panels in the loop below depend on the entry.
        auto* topo = painel(b.tributo, "pnlReferencia" + s, 30);
        b.lblReferencia = rotulo(topo, "lblReferenciaTributo" + (s == "Real" ? QString() : s), L("Nº Referência (Tributo)"), 8, 7);
        b.dbeReferencia = edita(topo, "dbeReferenciaTributo" + (s == "Real" ? QString() : s), ds, "NUMERO_REFERENCIA_TRIBUTO", 330, 4, 200);
        for (const TPainelTributo& p : kPaineisTributo) {
            // A bank gets just the panels its entry names. Panels left out are not created, so
            // readers of paineisTributo must expect a word to be absent.
            if (!paineis.contains(QString::fromLatin1(p.palavra))) continue;
            auto* x = painel(b.tributo, nomePainel(p, s), 28);
            // mid(3) removes "pnl" from the panel's name, so "pnlFGTS" yields "lblFGTSItau" for
            // that suffix. The exception keeps the fixed name "lblExercicio" for "Real".
            auto* l = rotulo(x, (s == "Real" && QString::fromLatin1(p.palavra) == "Exercicio") ? QStringLiteral("lblExercicio")
                                                                                               : "lbl" + QString::fromLatin1(p.nome).mid(3) + s,
                             L(p.caption), 8, 6);
            edita(x, "dbe" + QString::fromLatin1(p.nome).mid(3) + s, ds, p.campo, 330, 3, 200);
            // Kept apart from the panel so that other code can reach the caption without searching
            // for it by name.
            if (QString::fromLatin1(p.palavra) == "Exercicio") b.lblExercicio = l;
            // Stored under the word, not the object name, so code that arranges the panels is the
            // same for each bank.
            b.paineisTributo[QString::fromLatin1(p.palavra)] = x;
        }
    }
    if (b.ipva) {
        const char* const ipva[][3] = {{"RENAVAM", "RENAVAM", "dbeRenavam"}, {"UF", "UNIDADE_FEDERATIVA", "dbeUF"},
                                       {"Placa", "PLACA", "dbePlaca"}};
        for (int i = 0; i < 3; ++i) {
            // The three fields sit 240 apart: labels at 8, 248 and 488, edits at 80, 320 and 560.
            rotulo(b.ipva, QString::fromLatin1("lblIpva%1").arg(i) + s, QString::fromLatin1(ipva[i][0]), 8 + i * 240, 12);
            edita(b.ipva, QString::fromLatin1(ipva[i][2]) + s, ds, ipva[i][1], 80 + i * 240, 8, 140);
        }
    }
}

// Builds the page used for bank 237 when its layout is not "CNAB 240"; MostraTabBanco picks
// between this page and the one from the table of banks. It must run before criaCodBar, which adds
// the due date, amount and bar-code fields to the third-party title sheet.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaPagfor()
{
    auto* detalhe = qobject_cast<TF_Titulo_Pagar_Detalhe*>(Owner());
    data::DataSource* ds = detalhe ? &detalhe->DS_Titulo_Modalidade : nullptr;
    TabBradesco = new ui::TabSheet(PageControl1, QStringLiteral("TabBradesco"), QStringLiteral("Bradesco"));
    auto* topo = painel(TabBradesco, QStringLiteral("pnlFornecedorPagfor"), 34);
    rotulo(topo, "lblBancoPagfor", QStringLiteral("Banco do Fornecedor"), 8, 9);
    // FormShow calls this edit's exit handler itself when it holds a bank, unless the row is one
    // of the two PIX forms.
    DBEdit19 = edita(topo, "DBEdit19", ds, "CODIGO_BANCO_FORNECEDOR", 150, 6, 60);
    PageControl2 = new ui::PageControl(TabBradesco, QStringLiteral("PageControl2"));
    ui::setAlign(PageControl2, ui::Align::Client);
    TabSheet_cc = new ui::TabSheet(PageControl2, QStringLiteral("TabSheet_cc"), L("Crédito em Conta Corrente"));
    TabSheet_doc = new ui::TabSheet(PageControl2, QStringLiteral("TabSheet_doc"), L("DOC - Documento de Ordem de Crédito"));
    TabSheet_terceiro = new ui::TabSheet(PageControl2, QStringLiteral("TabSheet_terceiro"), L("Título de Terceiro"));
    TabSheet_ChequeOp = new ui::TabSheet(PageControl2, QStringLiteral("TabSheet_ChequeOp"), QStringLiteral("Cheque OP"));
    TabDDA = new ui::TabSheet(PageControl2, QStringLiteral("TabDDA"), QStringLiteral("Rastreamento de Titulos (DDA)"));
    // criaCodBar is given this name as text and searches the sheet for it.
    lb_Linha_Barra = rotulo(TabSheet_terceiro, "lb_Linha_Barra", L("Código de Barra"), 8, 12);
    // Not bound to a column, so it keeps its text when the row changes until FormShow clears it.
    ed_Codigo_Barra = new ui::Edit(TabSheet_terceiro, QStringLiteral("ed_Codigo_Barra"));
    ed_Codigo_Barra->setMaxLength(kLimiteCodigoDigitado);
    ui::setBounds(ed_Codigo_Barra, 150, 8, 360, 22);
    rg_Linha_Barra = new ui::RadioGroup(TabSheet_terceiro, QStringLiteral("rg_Linha_Barra"), QStringLiteral(" Tipo Lay-Out "));
    rg_Linha_Barra->SetItems({L("Código de Barra"), L("Linha Digitável")});
    rg_Linha_Barra->SetColumns(2);
    ui::setBounds(rg_Linha_Barra, 580, 0, 288, 56);
    Panel14 = new ui::Panel(TabDDA, QStringLiteral("Panel14"));
    ui::setBounds(Panel14, 8, 8, 560, 30);
    rotulo(Panel14, "lblMoedaDDA", QStringLiteral("Moeda"), 8, 7);
    // edita returns the edit, which allows the limit to be set in the same statement: one
    // character for the currency and 25 for the free field.
    edita(Panel14, "dbeMoedaDDA", ds, "MOEDA", 70, 4, 30)->setMaxLength(1);
    rotulo(Panel14, "lblCampoLivreDDA", QStringLiteral("Campo Livre"), 130, 7);
    edita(Panel14, "dbeCampoLivreDDA", ds, "CAMPO_LIVRE", 230, 4, 300)->setMaxLength(25);
}

// Adds a PIX sub-tab to three banks' pages, each with the same family of controls over TIPO_CHAVE,
// CHAVE_PIX and PIX_QRCODE. As the columns are shared, the families are views of the same row, and
// each needs its own handlers tied to its own group and memo.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaPix()
{
    auto* detalhe = qobject_cast<TF_Titulo_Pagar_Detalhe*>(Owner());
    data::DataSource* ds = detalhe ? &detalhe->DS_Titulo_Modalidade : nullptr;
    // One family of key controls on a sheet: key type, key, QR code.
    auto familia = [&](QWidget* p, const QString& tipo, const QString& chave, const QString& qr, ui::DBRadioGroup*& g,
                       ui::DBMemo*& mChave, ui::DBMemo*& mQr, int topo) {
        // The group stores "01" to "04". A value outside these, such as the "05" that FormShow
        // tests for, matches none of the four items.
        g = grupo(p, tipo, QStringLiteral("Tipo de Chave"), ds, "TIPO_CHAVE", kTiposChave, {"01", "02", "03", "04"}, 4);
        ui::setBounds(g, 8, topo, 600, 56);
        rotulo(p, "lbl" + chave, "Chave PIX", 8, topo + 72);
        mChave = new ui::DBMemo(p, chave);
        mChave->SetDataSource(ds);
        mChave->SetDataField(QStringLiteral("CHAVE_PIX"));
        // Enter is not taken as text, so a key cannot pick up a line break from the keyboard.
        mChave->WantReturns = false;
        ui::setBounds(mChave, 120, topo + 68, 480, 44);
        rotulo(p, "lbl" + qr, "Pix QR-CODE", 8, topo + 124);
        mQr = new ui::DBMemo(p, qr);
        mQr->SetDataSource(ds);
        mQr->SetDataField(QStringLiteral("PIX_QRCODE"));
        mQr->WantReturns = false;
        ui::setBounds(mQr, 120, topo + 120, 480, 60);
        // The group and the memo arrive as references to pointers, and capturing them by value
        // copies the pointers. The handler therefore stays usable after familia returns, but it
        // has to be set after both controls have been created.
        mChave->OnKeyPress = [this, g, mChave](QObject*, QChar& k) { ChaveKeyPress(g, mChave, k); };
    };

    // FormShow hides this sheet before applying the row's payment form, so it does not stay
    // visible from an earlier row.
    TabPix = new ui::TabSheet(Bradesco.paginas, QStringLiteral("TabPix"), QStringLiteral("PIX"));
    // Keeps FINALIDADE_DOC, so it shares its value with the service group on the credit sub-tab of
    // the same page.
    cxDBRG_tipo_do_pagamento = grupo(TabPix, "cxDBRG_tipo_do_pagamento", QStringLiteral("Tipo do Pagamento"), ds, "FINALIDADE_DOC",
                                     kServicoBradesco, kValoresBradesco, 1);
    ui::setBounds(cxDBRG_tipo_do_pagamento, 616, 8, 300, 230);
    auto* tipoConta = grupo(TabPix, "rgTipoContaPix", "Tipo da Conta", ds, "TIPO_CONTA", {"Conta Corrente", L("Conta Poupança")},
                            {"01", "02"}, 2);
    ui::setBounds(tipoConta, 8, 196, 600, 56);
    familia(TabPix, "cxDBRG_tipo_chave_pix", "DBM_chave_pix", "DBM_pix_qrcode", cxDBRG_tipo_chave_pix, DBM_chave_pix, DBM_pix_qrcode, 8);
    // The last argument is false for a change of type that may come from the data; only a real
    // click on the other family's buttons passes true.
    cxDBRG_tipo_chave_pix->OnClick = [this](QObject*) { TipoChavePropertiesChange(cxDBRG_tipo_chave_pix, DBM_chave_pix, false); };
    DBM_chave_pix->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::DBM_chave_pixExit);
    DBM_pix_qrcode->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe_Modalidade::DBM_pix_qrcode_Exit);

    tbPIX = new ui::TabSheet(Itau.paginas, QStringLiteral("tbPIX"), QStringLiteral("PIX"));
    cxDBRG_itau_pix = grupo(tbPIX, "cxDBRG_itau_pix", L("Tipo do Serviço"), ds, "FINALIDADE_DOC", kServicoItau, kValoresItau, 1);
    ui::setBounds(cxDBRG_itau_pix, 616, 8, 300, 230);
    familia(tbPIX, "cxTipoChave", "memoChave", "memoQRCode", cxTipoChave, memoChave, memoQRCode, 8);
    // Another type of key chosen: what was typed for the old one means nothing. A type the
    // row brings with it (its own or the supplier's) keeps the key that came with it.
    cxTipoChave->OnClick = [this](QObject*) { TipoChavePropertiesChange(cxTipoChave, memoChave, false); };
    // QAbstractButton emits clicked for a user's click or a call to click(), not when the checked
    // state is set by code. That separates a choice made by the user, which passes true, from a
    // type that comes in with the row. The loop needs the items to be in place already, which
    // familia has done.
    for (int i = 0; i < cxTipoChave->Items().size(); ++i)
        connect(cxTipoChave->Button(i), &QAbstractButton::clicked, this,
                [this] { TipoChavePropertiesChange(cxTipoChave, memoChave, true); });
    // Takes the pair of controls as arguments, so one check serves this family and the Sofisa one.
    memoChave->OnExit = [this](QObject*) { ChaveExit(cxTipoChave, memoChave); };

    // Takes the page control made by criaAbaLista, so the PIX sheet is added after the sheets
    // already there.
    pgcSofisaTipoDocumentos = Sofisa.paginas;
    tabSofisaPIX = new ui::TabSheet(pgcSofisaTipoDocumentos, QStringLiteral("tabSofisaPIX"), QStringLiteral("PIX"));
    familia(tabSofisaPIX, "ckb_Sofisa_tipo_chave_pix", "edt_Sofisa_chave_pix", "edt_sofisa_pix_qrcode", ckb_Sofisa_tipo_chave_pix,
            edt_Sofisa_chave_pix, edt_sofisa_pix_qrcode, 8);
    ckb_Sofisa_tipo_chave_pix->OnClick = [this](QObject*) {
        TipoChavePropertiesChange(ckb_Sofisa_tipo_chave_pix, edt_Sofisa_chave_pix, false);
    };
    edt_Sofisa_chave_pix->OnExit = [this](QObject*) { ChaveExit(ckb_Sofisa_tipo_chave_pix, edt_Sofisa_chave_pix); };
    // This bank has no list of its own: captions and codes are those of bank 237.
    ckb_sofisa_tipo_do_pagamento = grupo(tabSofisaPIX, "ckb_sofisa_tipo_do_pagamento", QStringLiteral("Tipo do Pagamento"), ds,
                                         "FINALIDADE_DOC", kServicoBradesco, kValoresBradesco, 1);
    ui::setBounds(ckb_sofisa_tipo_do_pagamento, 616, 8, 300, 230);
}

// The boleto sub-tabs with what their codes are checked for, the code's due date and amount
// beside the edit, and the utility sub-tabs.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaCodBar()
{
    auto* detalhe = qobject_cast<TF_Titulo_Pagar_Detalhe*>(Owner());
    data::DataSource* ds = detalhe ? &detalhe->DS_Titulo_Modalidade : nullptr;
    rotulo(TabSheet2, "Label20", L("Código de Barra"), 8, 12);
    edtCodBarHSBC = new ui::Edit(TabSheet2, QStringLiteral("edtCodBarHSBC"));
    // The limit is the shared constant for typed codes, because the same edit takes the bar code
    // or the longer typed line, depending on the group beside it.
    edtCodBarHSBC->setMaxLength(kLimiteCodigoDigitado);
    ui::setBounds(edtCodBarHSBC, 150, 8, 360, 22);
    rgTipoLayoutHSBC = new ui::RadioGroup(TabSheet2, QStringLiteral("rgTipoLayoutHSBC"), QStringLiteral(" Tipo Lay-Out "));
    rgTipoLayoutHSBC->SetItems({L("Código de Barra"), L("Linha Digitável")});
    rgTipoLayoutHSBC->SetColumns(2);
    ui::setBounds(rgTipoLayoutHSBC, 580, 0, 288, 56);

    // Returns null when the sheet has no label of that name, so the label must be created earlier
    // and under the same name.
    auto rotuloDe = [](QWidget* aba, const QString& nome) { return aba->findChild<ui::Label*>(nome); };
    // Collects what the shared boleto handlers need to know about one sub-tab into a TAbaCodBar,
    // adds the due date and amount, and appends the result to AbasCodBar. The bank-specific
    // differences thus live in data, and the handlers are written once.
    auto aba = [&](double banco, bool cnab240, ui::TabSheet* sheet, ui::Edit* e, ui::RadioGroup* g, const QString& rot,
                   const QStringList& codigos, int topo, const char* sufixo, int topoLeiaute) {
        TAbaCodBar a;
        a.sufixo = QString::fromLatin1(sufixo);
        a.topoLeiaute = topoLeiaute;
        a.banco = banco;
        a.cnab240 = cnab240;
        a.aba = sheet;
        a.edit = e;
        a.layout = g;
        a.rotulo = rotuloDe(sheet, rot);
        a.codigos = codigos;
        // Set for bank 745 alone; the other sub-tabs made here get false.
        a.trimText = banco == 745;
        // "edtCodBar" has 9 characters, so "edtCodBarItau" leaves "Itau". An edit with another
        // kind of name, such as "ed_Codigo_Barra", keeps its whole name as the suffix, which still
        // makes the new names distinct.
        const QString s = e->objectName().mid(e->objectName().startsWith(QStringLiteral("edtCodBar")) ? 9 : 0);
        rotulo(sheet, "lblVencimentoBoleto" + s, QStringLiteral("Vencimento"), 8, topo + 4);
        a.vencimento = edita(sheet, "dbeVencimentoBoleto" + s, ds, "DATA_VENCIMENTO_BOLETO", 150, topo, 100);
        rotulo(sheet, "lblValorBoleto" + s, QStringLiteral("Valor do Documento"), 280, topo + 4);
        a.valor = edita(sheet, "dbeValorBoleto" + s, ds, "VALOR_DOCUMENTO", 420, topo, 150);
        // Both values can be seen but not typed here, and the grey background tells the user so.
        for (ui::DBEdit* x : {a.vencimento, a.valor}) {
            x->SetReadOnly(true);
            ui::setColor(x, ui::clBtnFace);
        }
        // A copy is stored. Later changes, such as those criaLeiauteCodBar makes, must go to the
        // element in the list and not to this local.
        AbasCodBar.push_back(a);
    };
    aba(237, false, TabSheet_terceiro, ed_Codigo_Barra, rg_Linha_Barra, "lb_Linha_Barra", {"31"}, 64, "Brd", 96);
    aba(399, false, TabSheet2, edtCodBarHSBC, rgTipoLayoutHSBC, "Label20", {"31"}, 64, "HSBC", 96);
    for (TAbaBanco* b : AbasBanco) {
        // Each bank in AbasBanco must have a boleto sub-tab, since the lambda reads the name of
        // its edit straight away.
        const TBancoModalidade& d = *b->descritor;
        // Holds the bytes while the call below uses the raw pointer; the lambda copies them into a
        // QString.
        const QByteArray sufixo = b->sufixo.toLatin1();
        // The due date row goes at 190, under the FGTS check box, and the bank and code rows start
        // 32 lower at 222.
        aba(d.banco, d.cnab240, b->boleto, b->codigoBarras, b->tipoLayout, QString::fromLatin1(d.rotuloCodBar), d.codigosCodBar, 190,
            sufixo.constData(), 222);
    }
    // The database-list banks' title pages: their code must wait for the issuing bank.
    for (TAbaLista* l : {&Sicoob, &Banrisul, &Safra, &Sofisa}) {
        // One bank of the four has its own control names, so the flag chooses between fixed names
        // and those composed from l->nome.
        const bool sicoob = l == &Sicoob;
        QWidget* t = l->titulo;
        auto* g = new ui::RadioGroup(t, sicoob ? QStringLiteral("RdGTipoLayoutSicoob") : "rgp" + l->nome + "TipoLayout",
                                     QStringLiteral(" Tipo Lay-Out "));
        g->SetItems({L("Código de Barra"), L("Linha Digitável")});
        g->SetColumns(2);
        ui::setBounds(g, 580, 58, 288, 56);
        TAbaCodBar a;
        a.sufixo = l->nome;
        a.topoLeiaute = 152;
        a.banco = l->banco;
        a.aba = l->titulo;
        // The code's edit, the bank's edit and the labels come from criaAbaLista; only the layout
        // group, due date and amount are new here.
        a.edit = l->codBarLivre;
        a.layout = g;
        // Must be found under the composed name before the next lines rename it. The pointer is
        // used at once, so the label has to exist.
        a.rotulo = t->findChild<ui::Label*>("lbl" + l->nome + "CodBarra");
        if (sicoob) a.rotulo->setObjectName(QStringLiteral("Label296"));
        else a.rotulo->setObjectName("lbl" + l->nome + "CodBarras");
        // The types accepted are given as text, "CAB, COB" for bank 422 and "30, 31" for the
        // others, unlike the list in codigos used for the built-in banks.
        a.contidoEm = l->banco == 422 ? QStringLiteral("CAB, COB") : QStringLiteral("30, 31");
        a.exigeBanco = true;
        // False tells criaLeiauteCodBar that the bank and type edits are there already, so it adds
        // only the search button, the grid and the value edit.
        a.listaFixa = false;
        // With false, F3 opens the bank search whether or not the edit is enabled, and the type
        // search depends on the button being visible instead of enabled.
        a.f3SoHabilitado = false;
        a.bancoFornecedor = l->bancoFornecedorTT;
        a.nomeBanco = l->nomeBancoTT;
        a.nomeTipoCodBar = l->nomeTipoCodBar;
        // A null result would fail further down, where the exit and key handlers are set on this
        // pointer; the same goes for psqBanco.
        a.tipoCodBar = t->findChild<ui::DBEdit*>(sicoob ? QStringLiteral("DBEdTipoCodBarSicoob") : "edt" + l->nome + "TipoCodBarraTT");
        a.psqBanco = t->findChild<ui::SpeedButton*>(sicoob ? QStringLiteral("SpBBancoFornSicoob") : "btn" + l->nome + "BancoTT");
        rotulo(t, "lblVencimentoBoleto" + l->nome, QStringLiteral("Vencimento"), 8, 124);
        a.vencimento = edita(t, "dbeVencimentoBoleto" + l->nome, ds, "DATA_VENCIMENTO_BOLETO", 150, 120, 100);
        rotulo(t, "lblValorBoleto" + l->nome, QStringLiteral("Valor do Documento"), 280, 124);
        a.valor = edita(t, "dbeValorBoleto" + l->nome, ds, "VALOR_DOCUMENTO", 420, 120, 150);
        for (ui::DBEdit* x : {a.vencimento, a.valor}) {
            x->SetReadOnly(true);
            ui::setColor(x, ui::clBtnFace);
        }
        AbasCodBar.push_back(a);
    }
    // One query feeds the grids of all the boleto sub-tabs, so it can hold the fields of a single
    // code at a time. FormShow closes it to keep one row's fields out of the next.
    DS_Grid.SetDataSet(&Q_Grid);
    // Changes to the grid's rows stay in memory and are not sent to the database when a row is
    // posted.
    Q_Grid.CachedUpdates = true;
    Q_Grid.BeforeInsert = [this](data::DataSet& ds) { Q_GridBeforeInsert(ds); };
    // Runs before and after the move, so the value is handled for the row being left as well as
    // for the row arrived at. Leaving the edit under the grid calls the same method.
    Q_Grid.BeforeScroll = [this](data::DataSet&) { SetaValorCampoBoleto(false); };
    Q_Grid.AfterScroll = [this](data::DataSet&) { SetaValorCampoBoleto(false); };
    // The issuing bank, the bar-code type and the field grid of each boleto sub-tab.
    for (TAbaCodBar& a : AbasCodBar) criaLeiauteCodBar(a, a.aba, a.sufixo, a.topoLeiaute);
    // By now criaLeiauteCodBar has filled in the bank and type controls, without which the
    // assignments below would hit null pointers. The handlers capture the index, not a reference,
    // so they look the element up when the event comes and do not depend on its address.
    for (std::size_t i = 0; i < AbasCodBar.size(); ++i) {
        TAbaCodBar& a = AbasCodBar[i];
        a.edit->OnExit = [this, i](QObject*) { CodBarBoletoExit(AbasCodBar[i]); };
        a.edit->OnKeyDown = [this, i](QObject*, int& k, Qt::KeyboardModifiers) { CodBarBoletoKeyDown(AbasCodBar[i], k); };
        a.layout->OnClick = [this, i](QObject*) { TipoLayoutBoletoClick(AbasCodBar[i]); };
        a.bancoFornecedor->OnExit = [this, i](QObject*) { BancoFornecedorBoletoExit(AbasCodBar[i]); };
        a.bancoFornecedor->OnKeyDown = [this, i](QObject*, int& k, Qt::KeyboardModifiers) {
            TAbaCodBar& x = AbasCodBar[i];
            // F3 in the bank's edit acts as a click on its search button. Where f3SoHabilitado is
            // set, a disabled edit blocks it, so a locked bank cannot be changed by the keyboard.
            if (k == Qt::Key_F3 && (!x.f3SoHabilitado || x.bancoFornecedor->isEnabled())) PsqBancoBoletoClick(x);
        };
        a.psqBanco->OnClick = [this, i](QObject*) { PsqBancoBoletoClick(AbasCodBar[i]); };
        a.tipoCodBar->OnExit = [this, i](QObject*) { TipoCodBarExit(AbasCodBar[i]); };
        a.tipoCodBar->OnKeyDown = [this, i](QObject*, int& k, Qt::KeyboardModifiers) {
            TAbaCodBar& x = AbasCodBar[i];
            // Three rules decide whether F3 may open the type search: bank 1 looks at the edit,
            // sub-tabs with f3SoHabilitado look at the button being enabled, and the rest look at
            // the button being visible.
            const bool pode = x.banco == 1 ? x.tipoCodBar->isEnabled()
                              : x.f3SoHabilitado ? x.psqTipoCodBar->isEnabled()
                                                 : x.psqTipoCodBar->isVisible();
            if (k == Qt::Key_F3 && pode) PsqTipoCodBarClick(x);
        };
        a.psqTipoCodBar->OnClick = [this, i](QObject*) { PsqTipoCodBarClick(AbasCodBar[i]); };
        a.campoBoleto->OnExit = [this](QObject*) { SetaValorCampoBoleto(false); };
    }
    // The layout group's full name is passed in, as it does not follow from the bank's name the
    // way the other controls' names do.
    criaAbaContas(33, Santander.contas, QStringLiteral("Santander"), QStringLiteral("rgTipoLayoutSantanderCtaTriComCodigoBarra"));
    criaAbaContas(237, Bradesco.contas, QStringLiteral("Bradesco"), QStringLiteral("rgTipoLayoutBradescoCtaTriComCodigoBarra"));
}

// Beside a boleto's code: the issuing bank, the bar-code type and the field grid. The bank's
// edits of the database-list banks' pages are there already.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaLeiauteCodBar(TAbaCodBar& a, QWidget* aba, const QString& s, int topo)
{
    auto* detalhe = qobject_cast<TF_Titulo_Pagar_Detalhe*>(Owner());
    data::DataSource* ds = detalhe ? &detalhe->DS_Titulo_Modalidade : nullptr;
    // The suffix decides the variant: "Brd" is the sheet made by criaPagfor and "HSBC" the one
    // made in the constructor. Both have fixed names that the branches below must keep.
    const bool pagfor = s == "Brd", hsbc = s == "HSBC", fixa = a.listaFixa;
    if (fixa) {
        if (hsbc) {
            // The sheet has its bank edit since the constructor, on the row at y 40, so this
            // branch does not use a row and leaves topo unchanged.
            a.bancoFornecedor = aba->findChild<ui::DBEdit*>(QStringLiteral("DBEdit13"));
            a.psqBanco = new ui::SpeedButton(aba, QStringLiteral("SpeedButton10"), QStringLiteral("..."));
            ui::setBounds(a.psqBanco, 224, 40, 24, 22);
            // The text starts at 230, where the new button now covers 224 to 248. A plain label
            // after the button replaces it, so that nomeBanco is a label on each of these
            // sub-tabs.
            delete aba->findChild<ui::DBText*>(QStringLiteral("DBTextBancoCreditoHSBC"));
            a.nomeBanco = rotulo(aba, "Label21", QString(), 256, 43);
        } else {
            const QString y = pagfor ? QStringLiteral("Pagfor") : s;
            rotulo(aba, "lblBancoBoleto" + y, QStringLiteral("Banco"), 8, topo + 4);
            a.bancoFornecedor = edita(aba, pagfor ? QStringLiteral("edBanco") : "dbtCodBancoForn" + s, ds, "CODIGO_BANCO_FORNECEDOR", 150,
                                      topo, 60);
            a.psqBanco = new ui::SpeedButton(aba, pagfor ? QStringLiteral("B_Banco_Pagfor")
                                                 : s == "Bradesco" ? QStringLiteral("psqBancoBradesco1")
                                                                   : "psqBanco" + s,
                                             QStringLiteral("..."));
            ui::setBounds(a.psqBanco, 214, topo, 24, 22);
            a.nomeBanco = rotulo(aba, pagfor ? QStringLiteral("lbbanco") : s == "BB" ? QStringLiteral("lblBancoForn") : "lblBancoForn" + s,
                                 QString(), 244, topo + 4);
            // Moves to the next row. For the built-in banks the bank is at 222, the type at 254
            // and the grid at 286; for "Brd", which starts at 96, the grid ends up at 160.
            topo += 32;
        }
        // The label starts empty with the default width of 60, too narrow for a bank's name.
        a.nomeBanco->resize(320, 16);
        rotulo(aba, "lblTipoCodBarCaption" + s, QStringLiteral("Tipo CodBar"), 8, topo + 4)->resize(130, 16);
        // Bound to ID_TIPO_CODBAR in the row. The search button and the exit handler set in
        // criaCodBar work with the same edit.
        a.tipoCodBar = edita(aba, pagfor ? QStringLiteral("dbtTipoCodBar") : "dbtTipoCodBar" + s, ds, "ID_TIPO_CODBAR", 150, topo, 60);
        a.psqTipoCodBar = new ui::SpeedButton(aba, pagfor ? QStringLiteral("psqTipoCodBar")
                                                   : s == "Bradesco" ? QStringLiteral("psqTipoCodBarbradesco")
                                                                     : "psqTipoCodBar" + s,
                                              QStringLiteral("..."));
        ui::setBounds(a.psqTipoCodBar, 214, topo, 24, 22);
        a.nomeTipoCodBar = rotulo(aba, pagfor ? QStringLiteral("lblTipoCodBar") : "lblTipoCodBar" + s, QString(), 244, topo + 4);
        a.nomeTipoCodBar->resize(320, 16);
        topo += 32;
    } else {
        const bool sicoob = s == "Sicoob";
        a.psqTipoCodBar = new ui::SpeedButton(aba, sicoob ? QStringLiteral("SpBTipoCodigoBarraSicoob") : "btn" + s + "TipoCodigoBarra",
                                              QStringLiteral("..."));
        ui::setBounds(a.psqTipoCodBar, 162, 40, 24, 22);
        // The label was made by criaAbaLista and is renamed only now, after criaCodBar has stored
        // the pointer, so the new name does not disturb that step.
        a.nomeTipoCodBar->setObjectName("LblTipoCodigoBarra" + s);
    }
    // The fields of the type: the grid lists them, the edit below changes the current one.
    auto* g = new ui::DBGrid(aba, "DBCtrlGrid" + s);
    g->SetDataSource(&DS_Grid);
    // The columns are read-only, so values change only through the edit beside the grid and its
    // exit handler sees them.
    g->AddColumn(QStringLiteral("DESCRICAO_CAMPO"), QStringLiteral("Campo"), 260).ReadOnly = true;
    g->AddColumn(QStringLiteral("VALOR_CAMPO"), QStringLiteral("Valor"), 260).ReadOnly = true;
    ui::setBounds(g, 8, topo, 560, 128);
    a.grid = g;
    // Four suffixes have names outside the pattern, among them "dbeCampoBoletouCtb" with its extra
    // letter. The names are identifiers that searches depend on, so keep them as they are.
    const QString nome = pagfor ? QStringLiteral("dbeCampoBoletoBrd")
                         : s == "Ctb" ? QStringLiteral("dbeCampoBoletouCtb")
                         : s == "Bradesco" ? QStringLiteral("DBEdit157")
                         : s == "Sicoob" ? QStringLiteral("DBEdit184")
                         : fixa ? "dbeCampoBoleto" + s
                                : "edt" + s + "CampoCodBarraTT";
    rotulo(aba, "lblCampoBoleto" + s, QStringLiteral("Valor do campo"), 580, topo + 4)->resize(110, 16);
    // Bound to the grid's source and not to the payment row: it edits VALOR_CAMPO of whichever
    // field is selected in the grid.
    a.campoBoleto = edita(aba, nome, &DS_Grid, "VALOR_CAMPO", 690, topo, 180);
}

// Builds the sub-tab for utility bills and taxes with a bar code. The code can be given whole or
// as four blocks of the typed line, and unlike the boleto's code all these edits are bound to
// columns of the row.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaAbaContas(double banco, ui::TabSheet* aba, const QString& nome, const QString& layout)
{
    auto* detalhe = qobject_cast<TF_Titulo_Pagar_Detalhe*>(Owner());
    data::DataSource* ds = detalhe ? &detalhe->DS_Titulo_Modalidade : nullptr;
    // For bank 237 the labels, dates and value have no bank name in theirs, while the code and
    // block edits below keep it for each bank.
    const QString sufixo = (banco == 237 ? QString() : nome) + QStringLiteral("CtaTriComCodigoBarra");
    TAbaContas a;
    a.banco = banco;
    a.aba = aba;
    QWidget* p = aba;
    rotulo(p, "lblCodBarra" + sufixo, L("Código de Barra"), 8, 72);
    // These three banks spell the code's edit "Edt" with a capital, and object names are compared
    // with case.
    const bool lista = banco == 41 || banco == 637 || banco == 756;
    a.codigo = edita(p, (lista ? "EdtCodBarra" : "edtCodBarra") + nome + "CtaTriComCodigoBarra", ds, "CODIGO_BARRA_BOLETO", 150, 68, 420);
    // 44 is the length of the bar code printed on Brazilian bills; the limit stops longer input
    // but does not check for shorter.
    a.codigo->setMaxLength(44);
    rotulo(p, "lblLinDig" + sufixo, L("Linha Digitável"), 8, 104);
    for (int i = 0; i < 4; ++i) {
        // Block i goes to LINHA_DIGITAVEL_BLOCO1 to 4, with edits 130 apart from 150 on. The
        // column name's bytes exist only until this statement ends.
        a.blocos[i] = edita(p, QStringLiteral("edtLinDig%1").arg(i + 1) + nome + "CtaTriComCodigoBarra", ds,
                            QStringLiteral("LINHA_DIGITAVEL_BLOCO%1").arg(i + 1).toLatin1().constData(), 150 + i * 130, 100, 120);
        // Four blocks of 12 make the 48 digits of a bill's typed line: the 44 of the bar code plus
        // one check digit per block.
        a.blocos[i]->setMaxLength(12);
    }
    rotulo(p, "lblDataVencimento" + sufixo, QStringLiteral("Vencimento"), 8, 136);
    a.vencimento = edita(p, "edtDataVencimento" + sufixo, ds, "DATA_VENCIMENTO_BOLETO", 150, 132, 100);
    rotulo(p, "lblDataPagamento" + sufixo, QStringLiteral("Pagamento"), 280, 136);
    a.pagamento = edita(p, "edtDataPagamento" + sufixo, ds, "DATA_PAGAMENTO_BOLETO", 370, 132, 100);
    rotulo(p, "lblValor" + sufixo, QStringLiteral("Valor"), 500, 136);
    // This is the row's own VALOR, the same column as in the header, so a change here also changes
    // the amount shown there.
    a.valor = edita(p, "edtValor" + sufixo, ds, "VALOR", 560, 132, 120);
    a.layout = new ui::RadioGroup(p, layout, QStringLiteral(" Tipo Lay-Out "));
    a.layout->SetItems({L("Código de Barra"), L("Linha Digitável")});
    a.layout->SetColumns(2);
    ui::setBounds(a.layout, 8, 4, 420, 56);
    AbasContas.push_back(a);
    // The index of the element just added, taken after the push. The handlers use it to find the
    // entry later instead of keeping a reference to the local a.
    const std::size_t i = AbasContas.size() - 1;
    a.codigo->OnExit = [this, i](QObject*) { CodBarContasExit(AbasContas[i]); };
    // All four blocks share one handler, which is told which block was left.
    for (ui::DBEdit* bloco : a.blocos) bloco->OnExit = [this, i, bloco](QObject*) { BlocoContasExit(AbasContas[i], bloco); };
    // Item 1 is the typed line, "L"; anything else, including no selection, counts as the bar
    // code, "B".
    a.layout->OnClick = [this, i](QObject*) { AlternaCodBarraLinhaDigitavel(AbasContas[i].layout->ItemIndex() == 1 ? "L" : "B"); };
}

// Captions in the three languages; the rest of the form speaks Portuguese only.
void TF_Titulo_Pagar_Detalhe_Modalidade::criaIdiomas()
{
    // The texts are registered by control name and property, in the order Portuguese, Spanish,
    // English. A control renamed elsewhere has to be renamed here too.
    auto* lang = siLang_F_Titulo_Pagar_Detalhe_Modalidade = new ui::LangComponent(this, "siLang_F_Titulo_Pagar_Detalhe_Modalidade");
    lang->Add(objectName(), "Caption", "Modalidade de Pagamento", "Modalidad de Pago", "Payment Method");
    lang->Add("B_AtualizaCadForn", "Caption", "&Atualizar Fornecedor", "&Actualizar Proveedor", "&Update Supplier");
    lang->Add("Label1", "Caption", "Banco", "Banco", "Bank");
    lang->Add("Label2", "Caption", L("Forma de Lançamento"), L("Forma de Lanzamiento"), "Payment Form");
    lang->Add("Label3", "Caption", "Valor", "Valor", "Amount");
    lang->Add("Label4", "Caption", L("Observação"), L("Observación"), "Note");
    for (TAbaBanco* b : AbasBanco) {
        const QString s = b->sufixo;
        lang->Add("lblFavorecido" + s, "Caption", "Favorecido", "Favorecido", "Payee");
        lang->Add(b->credito->objectName(), "Caption", L("Crédito em Conta"), L("Crédito en Cuenta"), "Account Credit");
        lang->Add("lblCodBancoForn" + s, "Caption", "Banco Fornec.", "Banco Proveed.", "Supplier Bank");
        // criaAbaBanco numbers these labels 0 to 3, so 0 is the branch and 2 the account; the
        // digit labels 1 and 3 get no translation.
        lang->Add("lblConta0" + s, "Caption", L("Agência"), "Agencia", "Branch");
        lang->Add("lblConta2" + s, "Caption", "Conta", "Cuenta", "Account");
        // Not each entry has to list the boleto and tax sub-tabs, so both are tested before their
        // names are read.
        if (b->boleto)
            lang->Add(b->boleto->objectName(), "Caption", L("Liquidação de Títulos em Carteira de Cobrança"),
                      L("Liquidación de Títulos en Cartera de Cobranza"), "Settlement of Collection Slips");
        if (b->tributo) lang->Add(b->tributo->objectName(), "Caption", "Tributo", "Tributo", "Tax");
    }
    lang->Add("lblDBM_chave_pix", "Caption", "Chave PIX", "Clave PIX", "PIX Key");
    lang->Add("lblmemoChave", "Caption", "Chave PIX", "Clave PIX", "PIX Key");
}

// ---- creation and showing ----

TF_Titulo_Pagar_Detalhe* TF_Titulo_Pagar_Detalhe_Modalidade::Detalhe() const { return qobject_cast<TF_Titulo_Pagar_Detalhe*>(Owner()); }

// Expects MainTable to be set already; callers first check that it exists and is active, or run
// from FormShow after it has returned early for a closed table.
data::Field& TF_Titulo_Pagar_Detalhe_Modalidade::campo(const char* nome) const { return MainTable->FieldByName(QString::fromLatin1(nome)); }

// Gives an empty string when there is no open table, so callers can compare the result with a form
// code without a check of their own.
QString TF_Titulo_Pagar_Detalhe_Modalidade::codigo() const
{
    return MainTable && MainTable->Active() ? MainTable->FieldByName(QStringLiteral("MODALIDADE_PAGAMENTO")).AsString() : QString();
}

// False without a table as well, so a negated test such as the one in FormShow needs its own check
// that the table is open.
bool TF_Titulo_Pagar_Detalhe_Modalidade::emInsercao() const { return MainTable && MainTable->State() == data::DataSetState::Insert; }

bool TF_Titulo_Pagar_Detalhe_Modalidade::emEdicaoOuInsercao() const
{
    return MainTable && (MainTable->State() == data::DataSetState::Edit || MainTable->State() == data::DataSetState::Insert);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::FormCreate(QObject* Sender)
{
    TF_DetailGrid2::FormCreate(Sender);
    SQL_TipoDocUnb = SqlCodigosGPS();
    const char* const filiais[][2] = {{"001", "SÃO PAULO"},     {"003", "RIO DE JANEIRO"}, {"004", "CAMPINAS"},  {"006", "RECIFE"},
                                      {"007", "SALVADOR"},      {"008", "BRASILIA"},       {"009", "BELO HORIZONTE"}, {"010", "CURITUBA"},
                                      {"011", "PORTO ALEGRE"},  {"016", "RIBEIRÃO PRETO"}, {"021", "CAMPO GRANDE"}};
    // Builds a list of branches without a table: each pair becomes a one-row SELECT from DUAL,
    // starting with '001' and 'SÃO PAULO', and UNION ALL joins the eleven of them into one query.
    QStringList linhas;
    for (const auto& f : filiais)
        linhas << QStringLiteral("SELECT '%1' \"Código\", '%2' \"Filial\" FROM DUAL").arg(QString::fromLatin1(f[0]), L(f[1]));
    SQL_FilialCitiBank = linhas.join(QStringLiteral(" UNION ALL "));
    // The marks between slash and asterisk stand inside quotes, so the database sees them as plain
    // text and not as comments. They are places for a field's description, value and name.
    SQL_Boleto = QStringLiteral(" SELECT /*PRG #6018 */ '/*DESCRICAO_CAMPO*/' DESCRICAO_CAMPO, '/*VALOR_CAMPO*/' VALOR_CAMPO, "
                                "'/*NOME_CAMPO*/' NOME_CAMPO FROM DUAL");
}

// Prepares the form for the current row. Controls and pages are reset first, then a new row is
// completed from the supplier, then what the row's payment form does not carry is dropped, and
// locks and length limits come last because they depend on the final values. Several steps write
// to fields, and these are limited to a row being inserted.
void TF_Titulo_Pagar_Detalhe_Modalidade::FormShow(QObject* Sender)
{
    TF_Titulo_Pagar_Detalhe* d = Detalhe();
    FirstTabField = DBEdit2;
    // MainTable is first pointed at the dataset here, so whatever reads the row through campo or
    // codigo must come after this line.
    if (d) MainTable = &d->Q_Titulo_Modalidade;
    B_Novo->setEnabled(true);
    const bool aberto = MainTable && MainTable->Active();
    // Has to be read before MostraTabBanco, which uses it to choose between the two pages of bank
    // 237. A new row has no stored layout; DBEdit2Exit looks it up when the bank is typed.
    if (aberto && !emInsercao()) leiaute_pagfor = campo("LEIAUTE_PAGFOR").AsString();
    pnlPagadorItau->setVisible(false);
    MostraTabBanco();
    TF_DetailGrid2::FormShow(Sender);
    // A grid an earlier row left would be copied into this one when it is posted.
    Q_Grid.Close();
    // The code edits are not bound to data, so without this they would still show the code typed
    // for the previous row.
    for (TAbaCodBar& a : AbasCodBar) {
        a.edit->SetText(QString());
        a.layout->SetItemIndex(0);
    }
    for (TAbaContas& a : AbasContas) a.layout->SetItemIndex(0);
    // The rest reads and writes fields of the row, which needs an open table.
    if (!aberto) return;
    if (TabBradesco->TabVisible()) arrumaPagfor(codigo(), true);
    else if (TabHSBC->TabVisible()) arrumaHSBC(codigo());
    // Treats the stored bank as if it had just been typed. The two PIX forms and an empty bank are
    // left out.
    if (codigo() != "45" && codigo() != "47" && !DBEdit19->Text().isEmpty()) DBEdit19Exit(DBEdit19);
    // Hidden first, so the sheet shows only if the calls after this one bring it back for the
    // current row.
    TabPix->SetTabVisible(false);
    AplicaFormaLancamentoBrasil();
    ConfiguraTelaModalidade();

    data::Query& titulo = d->Lista()->Q_TituloPagar;
    if (emInsercao()) {
        // The supplier's account, each column on its own: one that cannot be read is left.
        const QVariant fornecedor = titulo.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsVariant();
        // Each pair names the row's column and the register's column it comes from.
        const std::pair<const char*, const char*> contas[] = {{"CODIGO_BANCO_FORNECEDOR", "codigo_banco"},
                                                              {"CONTA_CORRENTE_FORNECEDOR", "conta_corrente"},
                                                              {"DIGITO_CONTA_FORNECEDOR", "digito_conta_corrente"},
                                                              {"CODIGO_AGENCIA_FORNECEDOR", "codigo_agencia"},
                                                              {"DIGITO_AGENCIA_FORNECEDOR", "digito_agencia"}};
        for (const auto& [coluna, origem] : contas) {
            // A value already in the row wins over the supplier's register.
            if (!campo(coluna).AsString().isEmpty()) continue;
            try {
                const QVariant v = U_NORVA::BuscaValor(QStringLiteral("NORVA_MAT.Fornecedor"), QString::fromLatin1(origem),
                                                       QStringLiteral("Codigo_Fornecedor"), QString(), fornecedor);
                // A null in the register is not written, so the field is left untouched.
                if (!v.isNull()) campo(coluna).SetAsVariant(v);
            } catch (const data::Abort&) {
                // Stands before the general handler so that an Abort leaves the method instead of
                // being passed over like a column that could not be read.
                throw;
            } catch (const std::exception&) {
            }
        }
    }
    // Only a row being made drops what its PIX form does not carry: showing a stored row
    // never changes it (a Banrisul PIX by bank data pays into that account, a stored QR-code
    // row keeps its key).
    const QString c = codigo();
    // Bank 41 with key type "05" is the PIX paid by bank data: there the account is the
    // destination and must not be cleared.
    const bool dadosBancarios = campo("CODIGO_BANCO_MODALIDADE").AsFloat() == 41 && campo("TIPO_CHAVE").AsString() == "05";
    if (emInsercao() && c == "45" && !dadosBancarios) {
        // For a new PIX row these are partly the values the loop above has just copied from the
        // supplier; payment by key does not use them.
        for (const char* n : {"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
                              "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"})
            campo(n).Clear();
        if (c == "45") campo("PIX_QRCODE").Clear();
        else {
            campo("TIPO_CHAVE").Clear();
            campo("CHAVE_PIX").Clear();
        }
    }
    // The favoured party chosen on the title; zero means there is none. It decides both the button
    // below and the locks that follow.
    const double favorecido = titulo.FieldByName(QStringLiteral("CODIGO_FAVORECIDO")).AsFloat();
    // Changing the supplier's register takes the right to change records.
    B_AtualizaCadForn->setEnabled(favorecido == 0 && !U_NORVA::LeDireitosSessao().NO_Update);
    if (favorecido > 0) {
        // The account is the favoured party's, chosen on the title: not to be changed here.
        static const QStringList travados = {"CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
                                             "DIGITO_CONTA_FORNECEDOR", "RAZAO_SOCIAL_FAVORECIDO", "CONTA_CORRENTE_FORNECEDOR",
                                             "CNPJ_CPF_FAVORECIDO"};
        // The search buttons would offer a way round the read-only edits, so they are disabled
        // with them.
        for (TAbaBanco* b : AbasBanco) b->psqBancoCredito->setEnabled(false);
        btnBanrisulBancoFornecedor->setEnabled(false);
        // findChildren goes through all descendants, so the lock reaches each bank's page,
        // including hidden ones and those built outside AbasBanco.
        for (ui::DBEdit* e : findChildren<ui::DBEdit*>()) {
            // Matched by column rather than by control name, so an edit added later for one of
            // these columns is locked too.
            if (travados.contains(e->DataField(), Qt::CaseInsensitive)) e->SetReadOnly(true);
            // Applies to each read-only edit on the form, not just to those locked here, so the
            // grey means the same everywhere.
            if (e->ReadOnly()) ui::setColor(e, ui::clBtnFace);
        }
        // Radio groups are not edits, so the person type needs its own pass.
        for (ui::DBRadioGroup* g : findChildren<ui::DBRadioGroup*>())
            if (g->DataField().compare(QStringLiteral("TIPO_PESSOA_FAVORECIDO"), Qt::CaseInsensitive) == 0) g->SetReadOnly(true);
    }
    // Taken after the fills and clears above, so it holds the bank the form starts with and not
    // the one first read.
    NovoCodBanco = campo("CODIGO_BANCO_FORNECEDOR").AsFloat();
    // Sets the limit for the type the row came with. Until then the memo would have the limit of
    // the previous row's type.
    for (auto [g, m] : {std::pair{cxDBRG_tipo_chave_pix, DBM_chave_pix}, std::pair{cxTipoChave, memoChave},
                        std::pair{ckb_Sofisa_tipo_chave_pix, edt_Sofisa_chave_pix},
                        std::pair{ckb_Banrisul_tipo_chave_pix, edt_Banrisul_chave_pix}})
        m->MaxLength = LimiteChavePix(g->ItemIndex());
    // Comes after the pages and edits have reached their final state for the row.
    ConfiguraLeitorCodBar();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::MostraTabBanco()
{
    const bool aberto = MainTable && MainTable->Active();
    // With no open table the bank is -1, which matches neither fixed page below.
    const double banco = aberto ? campo("CODIGO_BANCO_MODALIDADE").AsFloat() : -1;
    const bool cnab240 = leiaute_pagfor == "CNAB 240";
    // Showing a page also makes it the active one, while hiding leaves the active page alone. If
    // two calls passed true, the later one would win.
    auto mostra = [this](ui::TabSheet* aba, bool v) {
        aba->SetTabVisible(v);
        if (v) PageControl1->SetActivePage(aba);
    };
    TAbaBanco* fixa = AbaBancoModalidade();
    TAbaLista* lista = AbaListaModalidade();
    // Bank 237 can have a page in this list and another from criaPagfor, and the layout text
    // decides whether the latter is shown.
    for (TAbaBanco* b : AbasBanco) mostra(b->aba, b == fixa);
    for (TAbaLista* l : AbasLista) mostra(l->aba, l == lista);
    mostra(TabBradesco, banco == 237 && !cnab240);
    mostra(TabHSBC, banco == 399);
    // Emptied before the lists are opened again, so that a form code remembered for the previous
    // bank does not carry over.
    V_ModalidadePagamento.clear();
    if (AbaListaModalidade()) AbreListasModalidadeBanco();
    ConfiguraTelaModalidade();
}

// Moving to another page arranges it again for the row's payment form.
void TF_Titulo_Pagar_Detalhe_Modalidade::PageControl1Change(QObject*) { ConfiguraTelaModalidade(); }

// The supplier's bank of the row: the one this row stored, else the title's supplier's, else
// the bank of the supplier's first active account; none when the title is not found.
std::optional<QVariant> TF_Titulo_Pagar_Detalhe_Modalidade::bancoFornecedorDoTitulo()
{
    data::Query q;
    // The order of COALESCE is the order of preference. For a row not saved yet the inner SELECT
    // finds nothing, MAX turns that into a null, and the supplier's own bank comes next. The LEFT
    // JOIN keeps suppliers without an active account in the result.
    q.SQL.SetText(QStringLiteral(
        "SELECT /*PRG #6018 */ COALESCE((SELECT MAX(M.CODIGO_BANCO_FORNECEDOR) FROM NORVA_FIN.TITULO_PAGAR_MODALIDADE M "
        "WHERE M.ID_TITULO_PAGAR_MODALIDADE = :titulo_modalidade), F.CODIGO_BANCO, C.CODIGO_BANCO) CODIGO_BANCO_FORNECEDOR "
        "FROM NORVA_FIN.TITULO_PAGAR T JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR "
        "LEFT JOIN NORVA_FIN.CONTA_CORRENTE_ENTIDADE C ON C.ID_ENTIDADE = F.ID_ENTIDADE AND C.ATIVA = 1 "
        "WHERE T.SEQUENCIAL_TITULO_PAGAR = :titulo"));
    q.ParamByName(QStringLiteral("titulo")).SetAsString(campo("SEQUENCIAL_TITULO_PAGAR").AsString());
    q.ParamByName(QStringLiteral("titulo_modalidade")).SetAsString(campo("ID_TITULO_PAGAR_MODALIDADE").AsString());
    q.Open();
    // No row means the title was not found, which differs from a title whose supplier has no bank:
    // that returns a null QVariant. DBEdit2Exit leaves the fields alone in the first case and sets
    // them in the second.
    if (q.IsEmpty()) return std::nullopt;
    return q.FieldByName(QStringLiteral("CODIGO_BANCO_FORNECEDOR")).AsVariant();
}

// An empty bank gives a null name without a query, and writing that null to BANCO_CREDITO removes
// a name left from an earlier bank.
QVariant TF_Titulo_Pagar_Detalhe_Modalidade::nomeBancoFornecedor()
{
    data::Field& fornecedor = campo("CODIGO_BANCO_FORNECEDOR");
    return fornecedor.IsNull() ? QVariant()
                               : U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.BANCO"), QStringLiteral("NOME"), QStringLiteral("CODIGO_BANCO"),
                                                     QString(), fornecedor.AsVariant());
}

// The bank typed: the supplier's bank when the row has none, the bank's name and layout from
// the banks set up for electronic payment, then its tab.
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit2Exit(QObject*)
{
    if (!MainTable || !MainTable->Active()) return;
    const QVariant banco = campo("CODIGO_BANCO_MODALIDADE").AsVariant();
    // An empty or zero bank skips the lookups and the error message and goes straight to
    // MostraTabBanco.
    if (!banco.isNull() && banco.toDouble() != 0) {
        const auto estado = MainTable->State();
        if (estado == data::DataSetState::Edit || estado == data::DataSetState::Insert) {
            data::Field& fornecedor = campo("CODIGO_BANCO_FORNECEDOR");
            if (const std::optional<QVariant> b = bancoFornecedorDoTitulo()) {
                // In a new row only an empty bank is filled. In an edit the field takes the result
                // of the query, which begins with the bank stored for this row. A read-only field
                // is not touched.
                if (!fornecedor.ReadOnly && (estado == data::DataSetState::Edit || fornecedor.IsNull())) fornecedor.SetAsVariant(*b);
                // Looked up from the field as it now stands, so name and code agree even when the
                // line above changed nothing.
                campo("BANCO_CREDITO").SetAsVariant(nomeBancoFornecedor());
            }
        }
        // Extra condition for both lookups: a bank that exists but is not set up for remittance
        // yields no name and no layout, and is refused below like an unknown one.
        const QString remessa = QStringLiteral(" REMESSA_PAGAMENTO_ELETRONICO IS NOT NULL ");
        const QVariant nome = U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.BANCO"), QStringLiteral("NOME"), QStringLiteral("CODIGO_BANCO"), remessa, banco);
        leiaute_pagfor = U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.BANCO"), QStringLiteral("LEIAUTE_PAGFOR"), QStringLiteral("CODIGO_BANCO"),
                                             remessa, banco)
                             .toString();
        // The field is written only if the dataset has it and the row is being edited or inserted;
        // a row that is merely shown is not changed by leaving the edit.
        if (MainTable->FindField(QStringLiteral("BANCO_MODALIDADE")) && emEdicaoOuInsercao()) campo("BANCO_MODALIDADE").SetAsVariant(nome);
        // The layout is the test, not the name: without it the page cannot be chosen.
        if (leiaute_pagfor.trimmed().isEmpty()) {
            ui::MessageDlg(L("Banco não Localizado! Por favor, verifique!"), ui::MsgDlgType::Error, ui::mbOK);
            // Hides the pages so that details cannot be entered on the page of the bank that was
            // there before.
            for (int i = 0; i < PageControl1->PageCount(); ++i) PageControl1->Pages(i)->SetTabVisible(false);
            if (ui::canFocus(DBEdit2)) SetActiveControl(DBEdit2);
            // Ends the exit here. Going on would reach MostraTabBanco, which could bring a page
            // back.
            throw data::Abort();
        }
    }
    MostraTabBanco();
}

void TF_Titulo_Pagar_Detalhe_Modalidade::dbeFormaLancamentoExit(QObject*)
{
    if (!MainTable || !MainTable->Active()) return;
    // Comes first, as the arrangement in the next line depends on the payment form in the row.
    FormaLancamentoDigitada();
    ConfiguraTelaModalidade();
}

// ---- saving ----

void TF_Titulo_Pagar_Detalhe_Modalidade::B_GravaClick(QObject* Sender)
{
    if (MainTable && MainTable->Active()) {
        // Text still in the focused control may not have reached its field yet, for example when
        // saving by a toolbar button that takes no focus. It is committed here so that the checks
        // below and the base class see it.
        if (auto* ativo = dynamic_cast<ui::ControlEvents*>(ActiveControl())) ativo->commitEdit();
        // Repeats the check made on leaving the key's memo for form "45", since the memo may not
        // have been left before saving. An Abort thrown there stops the save.
        if (codigo() == "45") DBM_chave_pixExit(DBM_chave_pix);
        avisaBoletoDivergente();
    }
    // The base class does the saving, so checks on the row belong above this call.
    TF_DetailGrid2::B_GravaClick(Sender);
}

// The supplier's register changes only with the right to change records, after the user saw
// what it holds and what it will hold, and leaves an audit row in the same transaction.
void TF_Titulo_Pagar_Detalhe_Modalidade::B_AtualizaCadFornClick(QObject*)
{
    // Checked again here although FormShow disables the button without this right, so the method
    // does not rely on the state of the screen.
    U_NORVA::ExigeDireito(U_NORVA::LeDireitosSessao().NO_Update, QStringLiteral("alterar"));
    TF_Titulo_Pagar_Detalhe* d = Detalhe();
    if (!d || !MainTable || !MainTable->Active()) return;
    const double banco = campo("CODIGO_BANCO_MODALIDADE").AsFloat();
    const QString c = codigo();
    const double fornecedor = d->Lista()->Q_TituloPagar.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsFloat();
    // Decides what is sent to the register: for these four banks with form "45" or "47" the key
    // type and key, otherwise the bank, branch and account.
    const bool pix = (banco == 341 || banco == 237 || banco == 41 || banco == 637) && (c == "45" || c == "47");

    struct Coluna {
        const char* fornecedor;   // the register's column
        const char* rotulo;
        QString novo;
    };
    std::vector<Coluna> colunas;
    if (pix) {
        // TIPO_CHAVE holds a code such as "01", while the check wants the type's index, hence the
        // conversion.
        const TChavePix chave = VerificaChavePix(IndiceTipoChavePix(campo("TIPO_CHAVE").AsString()), campo("CHAVE_PIX").AsString());
        if (!chave.Valida) {
            ui::MessageDlg(chave.Mensagem, ui::MsgDlgType::Error, ui::mbOK);
            throw data::Abort();
        }
        // Takes the key as returned by the check and not the field's text, so the register gets
        // the form that was validated.
        colunas = {{"tipo_chave", "Tipo de chave", campo("TIPO_CHAVE").AsString()}, {"chave_pix", "Chave PIX", chave.Chave}};
    } else {
        auto texto = [this](const char* n) { return campo(n).IsNull() ? QString() : campo(n).AsString(); };
        // The position in this list links the SELECT, the comparison and the UPDATE parameters
        // below, so one entry here is enough to add a column to all three.
        colunas = {{"codigo_banco", "Banco", texto("CODIGO_BANCO_FORNECEDOR")},
                   {"codigo_agencia", "Agência", texto("CODIGO_AGENCIA_FORNECEDOR")},
                   {"digito_agencia", "Dígito agência", texto("DIGITO_AGENCIA_FORNECEDOR")},
                   {"conta_corrente", "Conta corrente", texto("CONTA_CORRENTE_FORNECEDOR")},
                   {"digito_conta_corrente", "Dígito conta", texto("DIGITO_CONTA_FORNECEDOR")}};
    }
    // Column names are joined into the text because they cannot be parameters; they come from the
    // constants above, and the supplier's code is passed as a parameter.
    QString select = QStringLiteral("SELECT /*PRG #6018 */ ");
    for (std::size_t i = 0; i < colunas.size(); ++i) select += (i ? QStringLiteral(", ") : QString()) + QString::fromLatin1(colunas[i].fornecedor);
    data::Query atual;
    atual.SQL.SetText(select + QStringLiteral(" FROM norva_mat.fornecedor WHERE codigo_fornecedor = :fornecedor"));
    atual.ParamByName(QStringLiteral("fornecedor")).SetAsFloat(fornecedor);
    atual.Open();
    // The supplier is not in the register, so there is nothing to compare or update, and the user
    // is told before being asked to confirm.
    if (atual.IsEmpty()) {
        ui::application().MessageBox(L("Não foi possível atualizar os dados no cad. do forncedor!"), L(".:: Advertência ::."),
                                     ui::MB_OK | ui::MB_ICONWARNING);
        throw data::Abort();
    }
    QStringList linhas, auditoria;
    for (std::size_t i = 0; i < colunas.size(); ++i) {
        const data::Field& f = atual.Fields(int(i));
        // Field i matches colunas[i], because the SELECT was built from the same list in the same
        // order.
        const QString antes = f.IsNull() ? QString() : f.AsString();
        // One line per column for the question, such as "Banco: 341 → 237"; an empty side appears
        // as "(vazio)" so the user notices that a value will be lost.
        linhas << L(colunas[i].rotulo) + QStringLiteral(": ") + (antes.isEmpty() ? QStringLiteral("(vazio)") : antes) + QStringLiteral(" → ")
                      + (colunas[i].novo.isEmpty() ? QStringLiteral("(vazio)") : colunas[i].novo);
        // The audit text has the same content, but uses a plain ASCII arrow and leaves empty
        // values blank.
        auditoria << L(colunas[i].rotulo) + QStringLiteral(": ") + antes + QStringLiteral(" -> ") + colunas[i].novo;
    }
    const QString pergunta = pix ? L("Confirma a atualização da chave PIX no cadastro do fornecedor?")
                                 : L("Confirma a atualização dos dados referente") + QStringLiteral(" \r ")
                                       + L("a banco, agência e conta-corrente no cadastro do fornecedor?");
    // Anything but Yes ends the method before a transaction has been started, so nothing needs
    // undoing.
    if (ui::MessageDlg(pergunta + QStringLiteral("\n\n") + linhas.join(QStringLiteral("\n")), ui::MsgDlgType::Confirmation,
                       ui::mbYes | ui::mbNo)
        != ui::mrYes)
        return;

    data::Database* db = MainTable->database();
    // True only if no transaction is open yet. Inside someone else's transaction this method
    // neither commits nor rolls back, and leaves the outcome to the code that began it.
    const bool propria = db && !db->InTransaction();
    if (propria) db->StartTransaction();
    try {
        data::Query q;
        QString sets;
        // Gives text such as "codigo_banco = :v0, codigo_agencia = :v1"; the loop below fills the
        // parameters by the same numbers.
        for (std::size_t i = 0; i < colunas.size(); ++i)
            sets += (i ? QStringLiteral(", ") : QString()) + QString::fromLatin1(colunas[i].fornecedor) + QStringLiteral(" = :v")
                    + QString::number(i);
        q.SQL.SetText(QStringLiteral("UPDATE /*PRG #6018 */ norva_mat.fornecedor SET ") + sets
                      + QStringLiteral(" WHERE codigo_fornecedor = :fornecedor"));
        for (std::size_t i = 0; i < colunas.size(); ++i) {
            data::Field& atualCampo = atual.Fields(int(i));
            // The type comes from the register's column as just read, not from the text in the
            // row, so a text column keeps its leading zeros, as in key type "01".
            const bool numero = atualCampo.DataType() == data::FieldType::Float || atualCampo.DataType() == data::FieldType::Integer;
            data::Param& p = q.ParamByName(QStringLiteral("v") + QString::number(i));
            if (colunas[i].novo.isEmpty()) {
                // An empty value is stored as null. The type is set before clearing because a null
                // carries no value from which it could be told.
                p.DataType = numero ? data::FieldType::Float : data::FieldType::String;
                p.Clear();
            } else if (numero) {
                p.SetAsFloat(colunas[i].novo.toDouble());
            } else {
                p.SetAsString(colunas[i].novo);
            }
        }
        q.ParamByName(QStringLiteral("fornecedor")).SetAsFloat(fornecedor);
        // The update and the log entry below are both executed before the commit, so a failure of
        // either one undoes the pair when the transaction is this method's own.
        q.ExecSQL();
        data::Query log;
        log.SQL.SetText(QStringLiteral("INSERT /*PRG #6018 */ INTO NORVA.LOG_NORVA (USUARIO, DATA, FORM, ACTION, OBSERVACAO) "
                                       "VALUES (USER, SYSDATE, :form, :action, :log)"));
        log.ParamByName(QStringLiteral("form")).SetAsString(Name());
        log.ParamByName(QStringLiteral("action")).SetAsString(QStringLiteral("ATUALIZA_FORNECEDOR"));
        // Format 'f' with no decimals prints the code as a whole number; the default format would
        // turn 1234567 into 1.23457e+06. The audit text is joined after arg has run, so a percent
        // sign in a value is not taken for a placeholder.
        log.ParamByName(QStringLiteral("log")).SetAsString(QStringLiteral("Fornecedor: %1; ").arg(fornecedor, 0, 'f', 0)
                                                           + auditoria.join(QStringLiteral("; ")));
        log.ExecSQL();
        if (propria) db->Commit();
    } catch (const std::exception&) {
        // Rolls back only a transaction begun here, and only if it is still open after the
        // failure.
        if (propria && db->InTransaction()) db->Rollback();
        ui::application().MessageBox(L("Não foi possível atualizar os dados no cad. do forncedor!"), L(".:: Advertência ::."),
                                     ui::MB_OK | ui::MB_ICONWARNING);
        // The message has been shown, so Abort just stops the caller; with a transaction begun
        // elsewhere it also tells that code that the update did not go through.
        throw data::Abort();
    }
    ui::application().MessageBox(QStringLiteral("Dados atualizados!"), L(".:: Advertência ::."), ui::MB_OK | ui::MB_ICONWARNING);
}

}  // namespace payables
