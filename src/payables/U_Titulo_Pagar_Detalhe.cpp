/*
 * Builds and runs the edit window for one title payable, working directly on the current row of
 * the list's query rather than on a copy. The constructor lays out the tabs, binds the controls
 * and connects the events; FormCreate makes the helper dialogs and hooks the step that runs inside
 * the save. FormShow must point MainTable at the list's query before anything reads a field, then
 * it reopens the dependent queries and applies a chain of enabling rules in which a later rule
 * overrides an earlier one. Flags carry unfinished work between events: a detach of notes or a
 * cost regeneration agreed on screen is written with the save and dropped on close. FormClose
 * decides whether the window may go, and puts the controls back for the next show.
 */
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "payables/U_GerarParcelasContasPagar.h"
#include "payables/U_Titulo_Pagar_Controles.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/data/UpdateSql.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

// These pointers are set in FormCreate and go back to null when the form is destroyed, so code
// that reaches a dialog through them must run between those two points.
TF_Titulo_Pagar_Detalhe* F_Titulo_Pagar_Detalhe = nullptr;
TF_Titulo_Pagar_Detalhe_Custo* F_Titulo_Pagar_Detalhe_Custo = nullptr;
TF_Titulo_Pagar_Detalhe_Modalidade* F_Titulo_Pagar_Detalhe_Modalidade = nullptr;
TF_GerarParcelasContasPagar* F_GerarParcelasContasPagar = nullptr;
TF_Titulo_Pagar_Detalhe_Ocorrencia* F_Titulo_Pagar_Detalhe_Ocorrencia = nullptr;
TF_Titulo_Pagar_Detalhe_Anexos* F_Titulo_Pagar_Detalhe_Anexos = nullptr;

namespace {

// Decodes the literal as UTF-8, which is why the accented captions go through it; the source has
// to stay saved in that encoding.
QString L(const char* s) { return QString::fromUtf8(s); }
// Null reads as 0, and so does a text that is not a number. A setting that is missing therefore
// fails the "== 1" tests below and its feature stays off.
double numero(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

}  // namespace

using namespace controles;

// The list is dereferenced at once and the controls stay bound to its data source, so lista must
// not be null.
TF_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe(QObject* owner, TF_Titulo_Pagar* lista)
    : TF_DetailGrid2(owner, QStringLiteral("F_Titulo_Pagar_Detalhe")), lista_(lista)
{
    SetCaption(L("Título Pagar Detalhe"));
    SetClientSize(1010, 620);
    // The header, Documento and Favorecido controls bound to ds write into the list's current row.
    // An edit here is an edit of that row, pending until it is saved or cancelled.
    data::DataSource* ds = &lista_->DS_TituloPagar;

    ToolButton1 = ToolBar1->AddDivider(QStringLiteral("ToolButton1"));
    b_parcela = ToolBar1->AddButton(QStringLiteral("b_parcela"), QStringLiteral("G&erar Parcelas"), QStringLiteral("Gera as parcelas do título"),
                                    ui::method(this, &TF_Titulo_Pagar_Detalhe::b_parcelaClick));

    // The header: origin, companies, species, number, supplier, contract, enrolment.
    Panel1 = new ui::Panel(this, QStringLiteral("Panel1"));
    ui::setAlign(Panel1, ui::Align::Top, 176);
    // The group ends at x 308 (8 + 300) and y 168 (4 + 164), so it clears the labels that start at
    // x 320 and fits the panel height of 176.
    RG_Origem = new ui::DBRadioGroup(Panel1, QStringLiteral("RG_Origem"), QStringLiteral("Origem"));
    RG_Origem->SetDataSource(ds);
    RG_Origem->SetDataField(QStringLiteral("ORIGEM"));
    RG_Origem->SetColumns(2);
    ui::setBounds(RG_Origem, 8, 4, 300, 164);
    rotulo(Panel1, "Label1", "Local de Cobrança", 320, 8);
    DBEdit13 = campoEdit(Panel1, "DBEdit13", ds, "CODIGO_EMPRESA_LOCAL", 440, 4, 60);
    B_Local = busca(Panel1, "B_Local", 502, 4);
    DBTextLocal = texto(Panel1, "DBTextLocal", ds, "RAZAO_SOCIAL_LOCAL", 530, 5, 470);
    rotulo(Panel1, "Label2", "Empresa", 320, 36);
    DBEdit20 = campoEdit(Panel1, "DBEdit20", ds, "CODIGO_EMPRESA", 440, 32, 60);
    b_Empresa = busca(Panel1, "b_Empresa", 502, 32);
    DBTextEmpresa = texto(Panel1, "DBTextEmpresa", ds, "RAZAO_SOCIAL_EMPRESA", 530, 33, 470);
    rotulo(Panel1, "Label3", "Espécie", 320, 64);
    DBEdit15 = campoEdit(Panel1, "DBEdit15", ds, "CODIGO_ESPECIE", 440, 60, 60);
    B_Especie = busca(Panel1, "B_Especie", 502, 60);
    DBTextEspecie = texto(Panel1, "DBTextEspecie", ds, "DESCRICAO_ESPECIE_TITULO", 530, 61, 220);
    rotulo(Panel1, "Label4", "Número", 760, 64, 60);
    DBEdit1 = campoEdit(Panel1, "DBEdit1", ds, "NUMERO_TITULO", 820, 60, 180);
    rotulo(Panel1, "Label5", "Fornecedor", 320, 92);
    DBEdit2 = campoEdit(Panel1, "DBEdit2", ds, "CODIGO_FORNECEDOR", 440, 88, 60);
    b_Fornecedor = busca(Panel1, "b_Fornecedor", 502, 88);
    DBTextFornecedor = texto(Panel1, "DBTextFornecedor", ds, "RAZAO_SOCIAL_FORNECEDOR", 530, 89, 470);
    Label40 = rotulo(Panel1, "Label40", "Contrato", 320, 120);
    DBEdit18 = campoEdit(Panel1, "DBEdit18", ds, "ID_CONTRATO", 440, 116, 60);
    B_Contrato = busca(Panel1, "B_Contrato", 502, 116);
    // RG_OrigemChange shows these three controls for origin "C" and the contract ones for "T", so
    // the two groups are never visible together.
    lblDocumento = rotulo(Panel1, "lblDocumento", "Matrícula", 565, 104, 56);
    dbdtDocumento = campoEdit(Panel1, "dbdtDocumento", ds, "DOCUMENTO", 622, 100, 74);
    b_Matricula = busca(Panel1, "b_Matricula", 698, 99);
    Label32 = rotulo(Panel1, "Label32", "Título de nota de entrada", 760, 120, 240);

    PageControl1 = new ui::PageControl(this, QStringLiteral("PageControl1"));
    ui::setAlign(PageControl1, ui::Align::Client);
    // The handlers below tell the pages apart by pointer, not by index, so PageControl1Change does
    // not depend on the order in which they are created.
    TabSheet1 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet1"), QStringLiteral("Documento"));
    TabSheet2 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet2"), L("Distribuição Financeira"));
    tbFavorecido = new ui::TabSheet(PageControl1, QStringLiteral("tbFavorecido"), QStringLiteral("Favorecido"));
    TabSheet4 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet4"), QStringLiteral("Modalidade Pagamento"));
    TabSheet3 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet3"), L("Histórico Pagamento"));
    TabSheet5 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet5"), L("Ocorrências"));
    tabAnexos = new ui::TabSheet(PageControl1, QStringLiteral("tabAnexos"), QStringLiteral("Anexos"));
    TabSheet6 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet6"), QStringLiteral("Nota Entrada"));
    TabSheet7 = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet7"), L("Histórico Cancelamento PagFor"));
    tbs_Conversao = new ui::TabSheet(PageControl1, QStringLiteral("tbs_Conversao"), L("Conversão"));
    tabTitulosAdiantamento = new ui::TabSheet(PageControl1, QStringLiteral("tabTitulosAdiantamento"), L("Títulos de Adiantamento"));
    tbHistoricoCancelamentoBaixa = new ui::TabSheet(PageControl1, QStringLiteral("tbHistoricoCancelamentoBaixa"), L("Hist. Cancelamento Baixa"));
    tbsHistoricoAprovacao = new ui::TabSheet(PageControl1, QStringLiteral("tbsHistoricoAprovacao"), L("Histórico Aprovação"));

    // Documento: dates, currency, value, charges, discount, bank, observations.
    QWidget* d = TabSheet1;
    Label6 = rotulo(d, "Label6", "Emissão", 8, 10, 100);
    DBDateEdit1 = campoEdit(d, "DBDateEdit1", ds, "DATA_EMISSAO", 112, 6, 96);
    rotulo(d, "Label8", "Vencto. Original", 8, 38, 100);
    DBDateEdit2 = campoEdit(d, "DBDateEdit2", ds, "DATA_VENCIMENTO_ORIGINAL", 112, 34, 96);
    rotulo(d, "Label9", "Vencimento", 8, 66, 90);
    DBDateEdit3 = campoEdit(d, "DBDateEdit3", ds, "DATA_VENCIMENTO", 112, 62, 96);
    for (ui::DBEdit* e : {DBDateEdit1, DBDateEdit2, DBDateEdit3}) e->SetEditMask(QStringLiteral("!99/99/9999;1;_"));
    rotulo(d, "Label10", "Moeda", 8, 94, 90);
    DBEdit4 = campoEdit(d, "DBEdit4", ds, "CODIGO_INDICE", 112, 90, 50);
    b_indice = busca(d, "b_indice", 164, 90);
    DBTextIndice = texto(d, "DBTextIndice", ds, "DESCRICAO_INDICE", 192, 91, 160);
    Label45 = rotulo(d, "Label45", "Cotação", 8, 122, 90);
    DBText28 = texto(d, "DBText28", ds, "COTACAO_DIA", 112, 121, 240);
    rotulo(d, "Label11", "Valor", 8, 150, 90);
    DBEdit7 = campoEdit(d, "DBEdit7", ds, "VALOR", 112, 146, 120);
    rotulo(d, "Label12", "Líquido", 8, 178, 90);
    DBTextLiquido = texto(d, "DBTextLiquido", ds, "VALOR_LIQUIDO", 112, 177, 120);
    rotulo(d, "Label13", "Atualizado", 8, 206, 90);
    DBTextAtualizado = texto(d, "DBTextAtualizado", ds, "VALOR_ATUALIZADO", 112, 205, 120);

    rotulo(d, "Label14", "% Multa", 360, 10, 90);
    dbMultaPerc = campoEdit(d, "dbMultaPerc", ds, "JUROS_MULTA", 452, 6, 70);
    rotulo(d, "Label15", "Multa", 528, 10, 72);
    DBEdit8 = campoEdit(d, "DBEdit8", ds, "MULTA", 604, 6, 96);
    rotulo(d, "Label16", "% Mora", 360, 38, 90);
    dbMoraPerc = campoEdit(d, "dbMoraPerc", ds, "JUROS_MORA", 452, 34, 70);
    rotulo(d, "Label17", "Mora Diária", 528, 38, 72);
    DBEdit9 = campoEdit(d, "DBEdit9", ds, "MORA_DIARIA", 604, 34, 96);
    rotulo(d, "Label18", "Juros", 360, 66, 90);
    DBEdit12 = campoEdit(d, "DBEdit12", ds, "VALOR_JUROS", 452, 62, 100);
    rotulo(d, "Label19", "Desc. Diário", 360, 94, 90);
    DBEdit16 = campoEdit(d, "DBEdit16", ds, "DESCONTO_DIARIO", 452, 90, 100);
    rotulo(d, "Label20", "Desconto", 360, 122, 90);
    VelmarDBCalcEdit4 = campoEdit(d, "VelmarDBCalcEdit4", ds, "DESCONTO", 452, 118, 100);
    DBComboBox1 = new ui::DBComboBox(d, QStringLiteral("DBComboBox1"));
    DBComboBox1->SetDataSource(ds);
    DBComboBox1->SetDataField(QStringLiteral("DESC_TIPO_DESCONTO"));
    DBComboBox1->SetItems({QStringLiteral("%"), QStringLiteral("$")});
    // A closed list: the field can take "%" or "$" from this control, but no typed text.
    DBComboBox1->SetStyle(ui::ComboStyle::DropDownList);
    ui::setBounds(DBComboBox1, 556, 118, 48, 22);
    rotulo(d, "Label21", "Limite Desc.", 360, 150, 90);
    DBDateEdit4 = campoEdit(d, "DBDateEdit4", ds, "DATA_DESCONTO", 452, 146, 96);
    DBDateEdit4->SetEditMask(QStringLiteral("!99/99/9999;1;_"));
    rotulo(d, "Label22", "Despesas", 360, 178, 90);
    DBEdit14 = campoEdit(d, "DBEdit14", ds, "DESPESAS", 452, 174, 100);
    rotulo(d, "Label23", "Taxa Boleto", 360, 206, 90);
    dbEdtTaxaBoleto = campoEdit(d, "dbEdtTaxaBoleto", ds, "TAXA_BOLETO", 452, 202, 100);
    rotulo(d, "Label24", "Banco", 710, 10, 70);
    DBEdit10 = campoEdit(d, "DBEdit10", ds, "CODIGO_BANCO", 782, 6, 50);
    b_Banco = busca(d, "b_Banco", 834, 6);
    DBTextBanco = texto(d, "DBTextBanco", ds, "NOME_BANCO", 710, 32, 290);
    rotulo(d, "Label25", "Nº Banco", 710, 62, 70);
    DBEdit11 = campoEdit(d, "DBEdit11", ds, "NUMERO_TITULO_BANCO", 782, 58, 210);

    pnlFechamentoCambio = new ui::Panel(d, QStringLiteral("pnlFechamentoCambio"));
    ui::setBounds(pnlFechamentoCambio, 710, 90, 290, 56);
    ui::setCaption(pnlFechamentoCambio, L("Fechamento Câmbio"));
    rotulo(pnlFechamentoCambio, "Label26", "Data", 6, 6, 60);
    DBEditDataCambio = campoEdit(pnlFechamentoCambio, "DBEditDataCambio", ds, "DATA_FECHAMENTO_CAMBIO", 70, 2, 96);
    rotulo(pnlFechamentoCambio, "Label27", "Taxa", 6, 32, 60);
    DBEdit3 = campoEdit(pnlFechamentoCambio, "DBEdit3", ds, "VALOR_FECHAMENTO_CAMBIO", 70, 28, 96);
    pnlOrdemVenda = new ui::Panel(d, QStringLiteral("pnlOrdemVenda"));
    // The caption is painted in the middle, under the edit and its description.
    ui::setBounds(pnlOrdemVenda, 710, 150, 290, 64);
    ui::setCaption(pnlOrdemVenda, QStringLiteral("Ordem de Venda"));
    edtOrdemExp = new ui::Edit(pnlOrdemVenda, QStringLiteral("edtOrdemExp"));
    ui::setBounds(edtOrdemExp, 6, 4, 80, 22);
    btnOrdemVenda = busca(pnlOrdemVenda, "btnOrdemVenda", 88, 4);
    lblOrdemVenda = rotulo(pnlOrdemVenda, "lblOrdemVenda", "", 118, 7, 166);

    // The first page created here has index 0, the one FormShow brings to the front each time.
    pgcObservacao = new ui::PageControl(d, QStringLiteral("pgcObservacao"));
    ui::setBounds(pgcObservacao, 8, 236, 992, 120);
    auto* obs = new ui::TabSheet(pgcObservacao, QStringLiteral("tbsObservacao"), L("Observação"));
    auto* obsPag = new ui::TabSheet(pgcObservacao, QStringLiteral("tbsObservacaoPagEletronico"), L("Observação Pagamento Eletrônico"));
    edmObservacao = new ui::DBMemo(obs, QStringLiteral("edmObservacao"));
    edmObservacao->SetDataSource(ds);
    edmObservacao->SetDataField(QStringLiteral("OBSERVACAO"));
    ui::setAlign(edmObservacao, ui::Align::Client);
    edmObservacaoPagEletronico = new ui::DBMemo(obsPag, QStringLiteral("edmObservacaoPagEletronico"));
    edmObservacaoPagEletronico->SetDataSource(ds);
    edmObservacaoPagEletronico->SetDataField(QStringLiteral("OBSERVACAO_PAGFOR"));
    ui::setAlign(edmObservacaoPagEletronico, ui::Align::Client);

    // Distribuição Financeira: the cost rows with their actions and totals.
    criaAbaDistribuicao();

    // Favorecido: the favoured party and its account.
    QWidget* fv = tbFavorecido;
    rotulo(fv, "Label28", "Favorecido", 8, 12, 90);
    edtFavorecido = campoEdit(fv, "edtFavorecido", ds, "CODIGO_FAVORECIDO", 100, 8, 70);
    btnFavorecido = busca(fv, "btnFavorecido", 172, 8);
    DBTextRazaoFavorecido = texto(fv, "DBTextRazaoFavorecido", ds, "RAZAO_FAVORECIDO", 200, 9, 500);
    lblCNPJ = rotulo(fv, "lblCNPJ", "CNPJ", 8, 40, 90);
    DBEditCGCFavorecido = campoEdit(fv, "DBEditCGCFavorecido", ds, "CGC_FAVORECIDO", 100, 36, 160);
    // For display alone. Its edit mask depends on the kind of person and is set when the
    // Favorecido tab is opened.
    DBEditCGCFavorecido->SetReadOnly(true);
    rotulo(fv, "Label29", "Banco", 8, 68, 90);
    DBTextBancoFav = texto(fv, "DBTextBancoFav", ds, "BANCO_FAV", 100, 67, 400);
    rotulo(fv, "Label30", "Agência", 8, 96, 90);
    DBTextAgenciaFav = texto(fv, "DBTextAgenciaFav", ds, "CODIGO_AGENCIA_FAV", 100, 95, 200);
    rotulo(fv, "Label31", "Conta", 8, 124, 90);
    DBTextContaFav = texto(fv, "DBTextContaFav", ds, "CONTA_CORRENTE_FAV", 100, 123, 200);

    // Modalidade Pagamento: the stored payment instructions.
    SpeedButton1 = new ui::SpeedButton(TabSheet4, QStringLiteral("SpeedButton1"), QStringLiteral("Ad&iciona"), QString());
    ui::setBounds(SpeedButton1, 8, 6, 90, 26);
    SpeedButton2 = new ui::SpeedButton(TabSheet4, QStringLiteral("SpeedButton2"), QStringLiteral("&Modifica"), QString());
    ui::setBounds(SpeedButton2, 102, 6, 90, 26);
    SpeedButton3 = new ui::SpeedButton(TabSheet4, QStringLiteral("SpeedButton3"), QStringLiteral("Excl&ui"), QString());
    ui::setBounds(SpeedButton3, 196, 6, 90, 26);
    SpeedButton1->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::SpeedButton1Click);
    SpeedButton2->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::SpeedButton2Click);
    SpeedButton3->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::SpeedButton3Click);
    DBGrid2 = new ui::DBGrid(TabSheet4, QStringLiteral("DBGrid2"));
    ui::setBounds(DBGrid2, 8, 38, 990, 330);
    // Unlike the controls above, this grid reads a source of the form itself, filled from
    // Q_Titulo_Modalidade, which is reopened on show and again when the tab is opened.
    DBGrid2->SetDataSource(&DS_Titulo_Modalidade);
    DBGrid2->SetReadOnly(true);
    DBGrid2->AddColumn(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), QStringLiteral("Código"), 80);
    DBGrid2->AddColumn(QStringLiteral("DESCRICAO_MODALIDADE"), L("Modalidade"), 400);
    DBGrid2->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 110);
    DBGrid2->ColumnsChanged();

    criaAbaNotaEntrada();
    criaAbaOcorrencias();
    criaAbaAnexos();
    criaAbasHistorico();

    // Queries of the form.
    preparaModalidade();
    // Gives two rates in one row. For origin 'T' VALOR_CAMBIO is the rate passed in VALOR; for
    // other origins it is the index value on the day HOJE. COTACAO_HOJE is the index value
    // whatever the origin. With 'T' and VALOR 5.10, VALOR_CAMBIO is 5.10 even if the index of the
    // day is 5.30.
    Q_Cotacao.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/
       CASE WHEN :ORIGEM = 'T' THEN :VALOR ELSE NORVA_FIN.VALOR_INDICE(:CODIGO_INDICE, :HOJE) END VALOR_CAMBIO,
       NORVA_FIN.VALOR_INDICE(:CODIGO_INDICE, :HOJE) COTACAO_HOJE
  FROM DUAL)"));
    Q_Cotacao.ParamByName(QStringLiteral("ORIGEM")).DataType = data::FieldType::String;
    Q_Cotacao.ParamByName(QStringLiteral("VALOR")).DataType = data::FieldType::Float;
    Q_Cotacao.ParamByName(QStringLiteral("CODIGO_INDICE")).DataType = data::FieldType::Float;
    Q_Cotacao.ParamByName(QStringLiteral("HOJE")).DataType = data::FieldType::Date;
    // The amount is computed for the database's current day with the time cut off, so the
    // workstation clock has no part in it.
    Q_ValorAtualizado.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(:SEQUENCIAL_TITULO_PAGAR, "
                                                 "TRUNC(SYSDATE)) VALOR_ATUALIZADO FROM DUAL"));
    Q_ValorAtualizado.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).DataType = data::FieldType::Float;
    Q_Parametros.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ P.* FROM NORVA_FIN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    Q_Parametros.ParamByName(QStringLiteral("CODIGO_EMPRESA")).DataType = data::FieldType::Float;
    // Returns a row just when the stored title has origin 'O'. FormClose uses an empty result as
    // the sign that the minimum due term applies.
    Q_Conversao.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ T.SEQUENCIAL_TITULO_PAGAR FROM NORVA_FIN.TITULO_PAGAR T "
                                           "WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE AND T.ORIGEM = 'O'"));
    Q_Conversao.ParamByName(QStringLiteral("CHAVE")).DataType = data::FieldType::Float;
    Q_Baixa.SQL.SetText(sql_baixa);
    Q_Baixa.ParamByName(QStringLiteral("SEQUENCIAL")).DataType = data::FieldType::Float;
    Q_Baixa.ParamByName(QStringLiteral("HOJE")).DataType = data::FieldType::Date;
    // 'J' picks the CNPJ mask and any other value the CPF mask. PageControl1Change takes the first
    // row of the result.
    Q_Aux.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ CASE WHEN :TIPO_ENTIDADE = 'J' THEN MASCARA_CNPJ ELSE MASCARA_CPF END MASCARA "
                                     "FROM NORVA.CONFIG_NORVA"));
    Q_Aux.ParamByName(QStringLiteral("TIPO_ENTIDADE")).DataType = data::FieldType::String;

    // Exits and searches of the header and the tabs.
    DBEdit20->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit20Exit);
    DBEdit13->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit13Exit);
    DBEdit15->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit15Exit);
    DBEdit2->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit2Exit);
    DBEdit1->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit1Exit);
    DBEdit18->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit18Exit);
    DBEdit10->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit10Exit);
    DBEdit4->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit4Exit);
    DBDateEdit2->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBDateEdit2Exit);
    DBDateEdit3->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBDateEdit3Exit);
    DBEdit8->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit8Exit);
    // Two edits borrow a neighbour's handler: the discount limit date runs the one of the fine,
    // and the exchange rate runs the one of the value. A change in either handler affects both of
    // its edits.
    DBDateEdit4->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit8Exit);
    DBEdit7->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit7Exit);
    DBEdit3->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit7Exit);
    dbMultaPerc->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::dbMultaPercExit);
    dbMoraPerc->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::dbMoraPercExit);
    DBEdit9->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit9Exit);
    DBEdit12->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit12Exit);
    DBEdit16->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBEdit16Exit);
    VelmarDBCalcEdit4->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::VelmarDBCalcEdit4Exit);
    DBComboBox1->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::DBComboBox1Exit);
    dbEdtTaxaBoleto->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::dbEdtTaxaBoletoExit);
    edtFavorecido->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::edtFavorecidoExit);
    edtOrdemExp->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::edtOrdemExpExit);
    b_Empresa->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::b_EmpresaClick);
    B_Local->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::B_LocalClick);
    B_Especie->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::B_EspecieClick);
    b_Fornecedor->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::b_FornecedorClick);
    B_Contrato->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::B_ContratoClick);
    b_indice->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::b_indiceClick);
    b_Banco->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::b_BancoClick);
    btnFavorecido->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::btnFavorecidoClick);
    b_Matricula->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::b_MatriculaClick);
    btnOrdemVenda->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::btnOrdemVendaClick);
    // F3 in an edit runs the search beside it.
    const std::pair<ui::Edit*, ui::SpeedButton*> f3[] = {
        {DBEdit20, b_Empresa}, {DBEdit13, B_Local}, {DBEdit15, B_Especie}, {DBEdit2, b_Fornecedor}, {DBEdit18, B_Contrato},
        {DBEdit4, b_indice}, {DBEdit10, b_Banco}, {edtFavorecido, btnFavorecido}, {dbdtDocumento, b_Matricula},
        {edtOrdemExp, btnOrdemVenda}};
    // The button is copied into the lambda by its own name because a structured binding cannot be
    // captured directly in C++17, and because the table of pairs is gone once the constructor
    // ends.
    for (const auto& [edit, botao] : f3)
        edit->OnKeyDown = [botao = botao](QObject*, int& key, Qt::KeyboardModifiers) {
            // A disabled button also switches off F3, so the enabling rules hold for the keyboard
            // as well as for the mouse.
            if (key == Qt::Key_F3 && botao->isEnabled()) {
                // The key is consumed before the search runs, so it stays consumed even if Click
                // throws.
                key = 0;
                botao->Click();
            }
        };
    // Enter stores the origin that was chosen, and Click goes back to it if the user refuses to
    // drop the notes. The two handlers depend on each other.
    RG_Origem->OnEnter = ui::method(this, &TF_Titulo_Pagar_Detalhe::RG_OrigemEnter);
    RG_Origem->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::RG_OrigemClick);
    RG_Origem->OnExit = ui::method(this, &TF_Titulo_Pagar_Detalhe::RG_OrigemExit);
    PageControl1->OnChange = ui::method(this, &TF_Titulo_Pagar_Detalhe::PageControl1Change);

    // These replace the handlers of the inherited buttons; both methods do their own checks and
    // then call the base version.
    B_Grava->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::B_GravaClick);
    B_Novo->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::B_NovoClick);

    OnCreate = ui::method(this, &TF_Titulo_Pagar_Detalhe::FormCreate);
    OnShow = ui::method(this, &TF_Titulo_Pagar_Detalhe::FormShow);
    OnDestroy = ui::method(this, &TF_Titulo_Pagar_Detalhe::FormDestroy);
    OnClose = [this](QObject* s, ui::CloseAction& a) { FormClose(s, a); };
}

TF_Titulo_Pagar_Detalhe::~TF_Titulo_Pagar_Detalhe()
{
    // Cleared only when it still points here, so destroying this form cannot wipe the pointer of
    // another instance that took its place.
    if (F_Titulo_Pagar_Detalhe == this) F_Titulo_Pagar_Detalhe = nullptr;
}

void TF_Titulo_Pagar_Detalhe::FormCreate(QObject* Sender)
{
    TF_DetailGrid2::FormCreate(Sender);
    F_Titulo_Pagar_Detalhe = this;
    nao_gravou = false;
    ui::Application& app = ui::application();
    // The modality dialog is owned by this form and the other four by the application. FormDestroy
    // frees all five, whoever owns them.
    F_Titulo_Pagar_Detalhe_Custo = ui::CreateForm<TF_Titulo_Pagar_Detalhe_Custo>(&app);
    F_Titulo_Pagar_Detalhe_Modalidade = ui::CreateForm<TF_Titulo_Pagar_Detalhe_Modalidade>(this);
    F_GerarParcelasContasPagar = ui::CreateForm<TF_GerarParcelasContasPagar>(&app);
    F_Titulo_Pagar_Detalhe_Ocorrencia = ui::CreateForm<TF_Titulo_Pagar_Detalhe_Ocorrencia>(&app);
    F_Titulo_Pagar_Detalhe_Anexos = ui::CreateForm<TF_Titulo_Pagar_Detalhe_Anexos>(&app);
    // The academic origin goes in at index 5 and moves the two after it. Without it Conversão is 5
    // and Folha Pagamento 6; with it they are 6 and 7. Code that addresses the buttons by index
    // has to allow for this, as FormShow does.
    const bool academico = numero(U_NORVA::RetornaConfiguracao(QStringLiteral("utiliza_academico"))) == 1;
    QStringList itens = {"Notas de Entradas", "Contratos", "Adiantamento", "Outras Despesas", L("Previsões")};
    QStringList valores = {"M", "T", "A", "D", "P"};
    if (academico) {
        itens << L("Acadêmico");
        valores << "C";
    }
    itens << L("Conversão") << "Folha Pagamento";
    valores << "O" << "L";
    // Values and items must match index by index: the caption at position i stands for the stored
    // letter at position i.
    RG_Origem->Values = valores;
    RG_Origem->SetItems(itens);
    // Index 2 is Adiantamento. The choice is shown, so that an existing title of that origin
    // displays properly, but it cannot be picked.
    if (QAbstractButton* b = RG_Origem->Button(2)) b->setEnabled(false);
    // The save's own step inside its transaction, after the title row is applied.
    OnCommit = [this](int Operacao) {
        // The step runs for operation 0 only; any other value leaves the pending flags as they
        // are.
        if (Operacao != 0) return;
        desvinculaNotasPendente();
        // The flag stays up until the commit: a rolled-back save regenerates again.
        if (custoPendente_) {
            data::Query bloco;
            bloco.SQL.SetText(QStringLiteral("BEGIN NORVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:SEQUENCIAL_NOTA_ENTRADA,"
                                             ":SEQUENCIAL_TITULO_PAGAR,:DATA_VENCIMENTO); END;"));
            // The keys and the due date come from the row being saved, so the procedure receives
            // the due date just entered and not the one stored before.
            bloco.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetAsFloat(campo("SEQUENCIAL_NOTA_ENTRADA").AsFloat());
            bloco.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
            bloco.ParamByName(QStringLiteral("DATA_VENCIMENTO")).SetAsDate(campo("DATA_VENCIMENTO").AsDate());
            bloco.ExecSQL();
        }
    };
}

void TF_Titulo_Pagar_Detalhe::FormDestroy(QObject*)
{
    // Sets the pointer to null before freeing the form, so code that runs during its destruction
    // cannot reach it through the global. A pointer that is already null is skipped.
    auto libera = [](auto*& f) {
        auto* x = f;
        f = nullptr;
        if (x) x->Free();
    };
    libera(F_Titulo_Pagar_Detalhe_Custo);
    libera(F_Titulo_Pagar_Detalhe_Modalidade);
    libera(F_GerarParcelasContasPagar);
    libera(F_Titulo_Pagar_Detalhe_Ocorrencia);
    libera(F_Titulo_Pagar_Detalhe_Anexos);
}

// Reads from the list's current row and does not test MainTable, so it must not be called before
// FormShow has set it. Handlers that may run earlier test the pointer first.
data::Field& TF_Titulo_Pagar_Detalhe::campo(const char* nome) const { return MainTable->FieldByName(QString::fromLatin1(nome)); }

bool TF_Titulo_Pagar_Detalhe::emEdicao() const
{
    // Answers false before the first show, so callers can use it without testing MainTable
    // themselves.
    if (!MainTable) return false;
    const auto st = MainTable->State();
    return st == data::DataSetState::Edit || st == data::DataSetState::Insert;
}

void TF_Titulo_Pagar_Detalhe::colore(QWidget* w)
{
    // The colour follows the enabled state at the moment of the call, so call it after the
    // enabling rules. A widget inside a disabled parent counts as disabled too.
    if (w) ui::setColor(w, w->isEnabled() ? ui::clWindow : ui::clBtnFace);
}

void TF_Titulo_Pagar_Detalhe::habilita(std::initializer_list<QWidget*> ws, bool on)
{
    // Null entries are skipped. Only the enabled state changes; where the background must match,
    // the caller has to call colore or setColor as well.
    for (QWidget* w : ws)
        if (w) w->setEnabled(on);
}

void TF_Titulo_Pagar_Detalhe::ReabreTotal(double Chave)
{
    // The query is closed before the parameter changes, so that opening it runs it again with the
    // new key. The other reopen blocks follow the same order.
    Q_Total.Close();
    Q_Total.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(Chave);
    Q_Total.Open();
}

void TF_Titulo_Pagar_Detalhe::RecarregaTitulo()
{
    // Refreshes the title from the database without reopening the list, so the list keeps its
    // position. The stored row is read by a separate query, copied over the current one, and the
    // cache is then emptied without writing the title. The cost rows are reopened and the
    // identifying fields locked at the end.
    data::Query& titulo = *MainTable;
    const double chave = campo("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    data::Query guardado;
    // The species is joined on the left, so a title without one is still found.
    guardado.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/ T.*, ET.CODIGO_ESPECIE,
       NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_LIQUIDO,
       NORVA_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_ATUALIZADO
  FROM NORVA_FIN.TITULO_PAGAR T
  LEFT JOIN NORVA_FIN.ESPECIE_TITULO ET ON ET.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO
 WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE)"));
    guardado.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(chave);
    guardado.Open();
    // When the title is no longer stored the row on screen is left untouched, but the costs are
    // still reopened and the controls still locked.
    if (!guardado.IsEmpty()) {
        // Fields can be assigned only in a row that is being edited.
        if (!emEdicao()) titulo.Edit();
        for (int i = 0; i < guardado.FieldCount(); ++i) {
            const data::Field& origem = guardado.Fields(i);
            // Copies just the columns both queries have. Columns known only to the list's query
            // keep the value they had.
            if (data::Field* destino = titulo.FindField(origem.FieldName())) destino->setValue(origem.value());
        }
        // The row now holds what is stored: its cache is applied with a modify statement
        // that writes nothing, so the title is not written back.
        data::UpdateSql& upd = lista_->UpdateSQL1;
        // Puts the real modify statement back when the block is left, also when applying throws.
        // Without this, later saves through the same UpdateSQL1 would go through without writing
        // the title. The text must be captured before it is replaced, hence the initializer.
        struct Restaura {
            data::UpdateSql& u;
            QString sql;
            ~Restaura() { u.ModifySQL.SetText(sql); }
        } restaura{upd, upd.ModifySQL.Text()};
        upd.ModifySQL.SetText(QStringLiteral("/*PRG #4044*/ /* título relido: nada a gravar */"));
        data::Database* db = titulo.database();
        // The database applies the cached row itself; without a database object the query applies
        // its own cache and must then clear it in a second call.
        if (db) db->ApplyUpdates({&titulo});
        else {
            titulo.ApplyUpdates();
            titulo.CommitUpdates();
        }
    }
    Q_Custo_Titulo_Pagar.Close();
    Q_Custo_Titulo_Pagar.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(chave);
    Q_Custo_Titulo_Pagar.Open();
    // Runs whether or not the title was found above, so after a reload these fields stay closed
    // until another rule opens them.
    habilita({RG_Origem, DBEdit20, b_Empresa, DBEdit15, B_Especie, DBEdit1, DBEdit2, b_Fornecedor, DBDateEdit2, DBDateEdit3, DBEdit4,
              DBEdit7},
             false);
    const QString origem = campo("ORIGEM").AsString();
    // Origins "M", "T" and "A" are the ones that show the note tab; the same test recurs in
    // regraEstado and RG_OrigemChange and has to be kept equal in all three.
    const bool comNota = origem == "M" || origem == "T" || origem == "A";
    Label32->setVisible(comNota);
    TabSheet6->SetTabVisible(comNota);
}

void TF_Titulo_Pagar_Detalhe::reabreConsultas(double chave)
{
    // These two queries share the parameter name, so one loop serves both.
    for (data::Query* q : {&Q_Custo_Titulo_Pagar, &Q_Titulo_Modalidade}) {
        q->Close();
        q->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(chave);
        q->Open();
    }
    Q_NotaEntrada.Close();
    Q_NotaEntrada.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(chave);
    Q_NotaEntrada.Open();
    Q_Parametros.Close();
    // The company comes from the current row and not from the key received, so the list must
    // already stand on the title with that key.
    Q_Parametros.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(campo("CODIGO_EMPRESA").AsFloat());
    Q_Parametros.Open();
    ReabreOcorrencias(chave);
    ReabreAnexos(chave);
}

// ---- show -----------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::FormShow(QObject* Sender)
{
    // The form is reused from one show to the next, so the flags of the last title are cleared
    // first. What follows is order-sensitive: state and approval rules, then the open or closed
    // title, then origin, then the special cases, and the colours near the end, when the enabled
    // states are settled.
    gravou = false;
    custoPendente_ = false;
    previaCusto_ = false;
    lblCustoRegenerado->setVisible(false);
    desvincularNotas_ = false;
    // Has to come before the first call to campo, on the next line.
    MainTable = &lista_->Q_TituloPagar;
    const double chave = campo("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    pgcObservacao->SetActivePageIndex(0);
    ReabreTotal(chave);
    arrumaAbaNotaEntrada(campo("ORIGEM").AsString() == "A");
    if (U_NORVA::RetornaConfiguracao(QStringLiteral("CALCULO_FATURAMENTO")).toString() == "METODO_C")
        Label6->SetCaption(QStringLiteral("Movimento"));

    // Picks the first enabled control among origin, place and company, and falls back to the
    // species without testing it. It is worked out before the base FormShow, on the state the
    // controls have at that point; the rules further down may still change that state.
    FirstTabField = RG_Origem->isEnabled() ? static_cast<QWidget*>(RG_Origem)
                    : DBEdit13->isEnabled() ? static_cast<QWidget*>(DBEdit13)
                    : DBEdit20->isEnabled() ? static_cast<QWidget*>(DBEdit20)
                                            : static_cast<QWidget*>(DBEdit15);
    TF_DetailGrid2::FormShow(Sender);

    plano_contas_unificado = int(numero(U_NORVA::RetornaConfiguracao(QStringLiteral("plano_contas_unificado"))));
    PageControl1->SetActivePage(TabSheet1);
    // The other amounts take the display format of VALOR, so they are shown with the same decimals
    // as the title's value.
    const QString formato = campo("VALOR").DisplayFormat;
    for (const char* c : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO", "VALOR_PAGO", "VALOR_LIQUIDO", "DESCONTO", "DESCONTO_DIARIO"})
        campo(c).DisplayFormat = formato;
    const QVariant nacional = U_NORVA::RetornaConfiguracao(QStringLiteral("MOEDA_NACIONAL"));
    const QVariant estrangeira = U_NORVA::RetornaConfiguracao(QStringLiteral("MOEDA_ESTRANGEIRA1"));
    // The quotation is shown only for a currency that is neither the national nor the first
    // foreign one. With those set to 1 and 2, index 3 shows it, while 1, 2 and an empty index hide
    // it.
    const bool terceiraMoeda = !campo("CODIGO_INDICE").IsNull() && campo("CODIGO_INDICE").AsFloat() != numero(nacional)
                               && campo("CODIGO_INDICE").AsFloat() != numero(estrangeira);
    Label45->setVisible(terceiraMoeda);
    DBText28->setVisible(terceiraMoeda);

    Q_Baixa.Close();
    // The text is set again before each show, so a statement put into this query since the last
    // one does not carry over.
    Q_Baixa.SQL.SetText(sql_baixa);
    Q_Baixa.ParamByName(QStringLiteral("SEQUENCIAL")).SetAsFloat(chave);
    // The date of the server is used, so a wrong workstation clock does not change the result.
    Q_Baixa.ParamByName(QStringLiteral("HOJE")).SetAsDate(U_NORVA::RetornaDataServidor().date());
    Q_Baixa.Open();
    ReabreHistorico(chave);
    reabreConsultas(chave);
    ReabreTotalCusto();

    // An origin still empty in a row being edited becomes "M". This comes before regraEstado,
    // which reads the origin to choose what to show.
    if (emEdicao() && campo("ORIGEM").IsNull()) campo("ORIGEM").SetAsString(QStringLiteral("M"));
    const QVariant pedido = U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.TITULO_PAGAR"), QStringLiteral("PEDIDO_CHEQUE"),
                                                QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), QString(), chave);
    // A warning alone: the title stays as editable as the rules below make it.
    if (numero(pedido) == 1)
        ui::MessageDlg(L("ATENÇÃO: Já foi efetuado um pedido de cheque para este título !"), ui::MsgDlgType::Information, ui::mbOK);

    // Sets the first layer of enabling from row state and approval. AtivaDesativaControle runs
    // after it and overrides it where both touch the same control.
    regraEstado();
    if (!campo("DATA_INTEGRACAO").IsNull() && campo("NUMERO_RECNO_DATAFLEX").AsFloat() != 0) RG_Origem->setEnabled(true);
    // b_parcelaClick raises this to 1, and FormClose then refreshes the list.
    gerou_parcela = 0;
    AtivaDesativaControle();

    if (U_NORVA::RetornaConfiguracao(QStringLiteral("CALCULO_FATURAMENTO")).toString() == "METODO_C") {
        data::Query guardado;
        guardado.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ NUMERO_RECNO_DATAFLEX, SITUACAO_APROVACAO, "
                                            "TRUNC(:ORIGINAL) - TRUNC(SYSDATE) DIAS FROM NORVA_FIN.TITULO_PAGAR "
                                            "WHERE SEQUENCIAL_TITULO_PAGAR = :CHAVE"));
        // The days are counted from the original due date in the row on screen, while the other
        // two columns come from the stored title.
        guardado.ParamByName(QStringLiteral("ORIGINAL")).SetAsDate(campo("DATA_VENCIMENTO_ORIGINAL").AsDate());
        guardado.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(chave);
        guardado.Open();
        const bool integrado = !guardado.IsEmpty() && !guardado.Fields(0).IsNull();
        if (integrado) {
            habilita({DBEdit13, B_Local, DBEdit2, b_Fornecedor}, true);
            ui::setColor(DBEdit2, ui::clWindow);
        }
        if (emEdicao() && !guardado.IsEmpty()) {
            bool local = integrado;
            // For an existing title that was not integrated, the place of collection is open if
            // the original due date is more than one day away, if the list's titulo is set, or if
            // the approval is "N". Due in 2 days gives 2 > 1 and opens it; due tomorrow gives 1
            // and needs one of the other two reasons.
            if (!integrado && MainTable->State() == data::DataSetState::Edit)
                local = guardado.Fields(2).AsFloat() > 1 || lista_->titulo || guardado.Fields(1).AsString() == "N";
            habilita({DBEdit13, B_Local}, local);
        }
    }
    // This only ever narrows: a currency already closed stays closed, and an open one closes once
    // Q_Baixa has a row. Q_Baixa must have been opened above.
    if (DBEdit4->isEnabled()) {
        const bool pago = !Q_Baixa.IsEmpty();
        habilita({DBEdit4, b_indice}, !pago);
        colore(DBEdit4);
    }
    if (MainTable->State() == data::DataSetState::Insert) {
        // A new title needs its company typed, so this undoes the read-only state that
        // regraReplicacao sets where data is replicated.
        DBEdit20->SetReadOnly(false);
        habilita({DBEdit20, b_Empresa}, true);
        AplicaLocalCobrancaUsuario();
    }
    Panel12->setVisible(plano_contas_unificado == 1);
    // The heading is set by position: the third column of the cost grid must remain the one for
    // this code if columns are added or moved.
    DBGrid1->Columns()[2].Title = plano_contas_unificado == 1 ? L("Conta Contábil") : QStringLiteral("Empenho");
    DBGrid1->ColumnsChanged();

    const bool academico = numero(U_NORVA::RetornaConfiguracao(QStringLiteral("utiliza_academico"))) == 1;
    const QString origem = campo("ORIGEM").AsString();
    auto item = [&](int i, bool on) {
        if (QAbstractButton* b = RG_Origem->Button(i)) b->setEnabled(on);
    };
    // Conversão cannot be chosen for a title that is not already one, and a title that is one has
    // its whole origin group locked. The index is 6 with the academic origin and 5 without it.
    if (origem != "O") item(academico ? 6 : 5, false);
    else RG_Origem->setEnabled(false);
    // Folha Pagamento follows Conversão, so it sits one index higher. It cannot be chosen while
    // the row is being edited.
    if (emEdicao()) item(academico ? 7 : 6, false);

    // A payroll title has its header, dates, values, charges and bank closed, whatever the earlier
    // rules opened.
    if (origem == "L") {
        habilita({DBEdit1, DBEdit2, DBEdit13, DBEdit15, DBEdit18, DBEdit20, DBEdit4, DBEdit7, dbMultaPerc, dbMoraPerc, DBEdit12,
                  DBEdit8, DBEdit9, DBEdit14, DBEdit11, DBEdit16, DBEdit10, dbEdtTaxaBoleto, dbdtDocumento, B_Local, b_Empresa,
                  B_Especie, b_Fornecedor, B_Contrato, b_Matricula, b_indice, b_Banco, DBDateEdit1, DBDateEdit2, DBDateEdit3,
                  DBDateEdit4, edmObservacao, DBComboBox1, VelmarDBCalcEdit4, RG_Origem},
                 false);
    }
    AjustaFechamentoCambio();
    item(2, false);
    if (origem == "A") habilita({RG_Origem, DBEdit2, b_Fornecedor, b_parcela}, false);
    desabilita_origem_avulso();

    // An existing title edited over a visible list keeps its identification, dates, value and
    // discount fixed. This overrides what regraEstado opened; habilita_origem_previsao, further
    // down, opens part of it again for forecasts.
    if (MainTable->State() == data::DataSetState::Edit && lista_->Visible())
        habilita({DBEdit20, b_Empresa, DBEdit15, B_Especie, DBEdit1, DBEdit2, b_Fornecedor, DBDateEdit2, DBDateEdit3, DBEdit4, DBEdit7,
                  DBEdit11, RG_Origem, VelmarDBCalcEdit4, DBDateEdit4},
                 false);

    // A title tied to a tax entry is closed as a whole first and then reopened at a few points:
    // changing a cost row, the modify and delete buttons of the modalities, and both observations.
    // The order matters, since the general lock would undo the exceptions.
    if (!campo("SEQUENCIAL_TRIBUTACAO_ENTRADA").IsNull()) {
        U_NORVA::HabilitaControles(Panel1, false);
        U_NORVA::HabilitaControles(PageControl1, false);
        habilita({b_modifica, SpeedButton2, SpeedButton3}, true);
        habilita({b_adiciona, b_parcela, b_exclui}, false);
        edmObservacao->SetReadOnly(false);
        edmObservacaoPagEletronico->SetReadOnly(false);
        edmObservacao->setEnabled(true);
        edmObservacaoPagEletronico->setEnabled(true);
    }
    // Comes after the locks because it opens fields again for a forecast that may still change.
    habilita_origem_previsao();

    if (origem == "T") {
        B_Novo->setVisible(false);
        B_Novo->setEnabled(false);
        Novo1->SetVisible(false);
        Novo1->SetEnabled(false);
        // Button and menu item are already off; emptying the shortcut closes the keyboard way to a
        // new title too.
        Novo1->SetShortCut(QString());
    }
    // Placed after the general rules, because regraReplicacao enables the company wherever data is
    // not replicated.
    if (origem == "M") habilita({DBEdit20, b_Empresa, DBEdit2, b_Fornecedor}, false);
    for (QWidget* w : std::initializer_list<QWidget*>{DBEdit20, DBEdit15, DBEdit1, DBDateEdit1, DBDateEdit2, DBDateEdit3, DBEdit7, DBEdit2,
                                                      DBEdit4})
        colore(w);
    AjustaDataEmissao();
    ExibeOrdemVenda();
    RG_OrigemChange();
}

void TF_Titulo_Pagar_Detalhe::regraReplicacao()
{
    // Works both ways: with replication the company is closed and read-only, without it the
    // company is opened. A caller that wants it closed for another reason must do so after this
    // call.
    const bool replica = numero(U_NORVA::RetornaConfiguracao(QStringLiteral("utiliza_replicacao_dados"))) == 1;
    DBEdit20->setEnabled(!replica);
    b_Empresa->setEnabled(!replica);
    DBEdit20->SetReadOnly(replica);
}

void TF_Titulo_Pagar_Detalhe::regraDistribuicao()
{
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ NVL(ALTERAR_DISTRIBUICAO, 0) FROM NORVA_RH.FUNCIONARIO WHERE USERNAME = :USUARIO"));
    q.ParamByName(QStringLiteral("USUARIO")).SetAsString(U_NORVA::RetornaUsuario());
    q.Open();
    // A user without an employee row leaves the buttons and altera_distribuicao as they were. A
    // row with an empty right counts as 0 and closes them.
    if (q.IsEmpty()) return;
    // Kept in a member because AtivaDesativaControle applies the same right to a closed title
    // without asking the database again.
    altera_distribuicao = q.Fields(0).AsFloat() != 0;
    habilita({b_adiciona, b_modifica, b_exclui}, altera_distribuicao);
}

void TF_Titulo_Pagar_Detalhe::regraEstado()
{
    // Takes one of four paths: a new title opens fully; without payment approval in use nothing
    // changes; a title whose approval is neither "A" nor "V" opens; one with "A" or "V" is locked,
    // except that a forecast keeps its main fields open.
    const QString origem = campo("ORIGEM").AsString();
    const bool comNota = origem == "M" || origem == "T" || origem == "A";
    if (MainTable->State() == data::DataSetState::Insert) {
        RG_Origem->setEnabled(true);
        habilita({DBEdit20, b_Empresa, DBEdit15, B_Especie, DBEdit1, DBEdit2, b_Fornecedor, DBDateEdit2, DBDateEdit3, DBEdit4, DBEdit7},
                 true);
        Label32->setVisible(comNota);
        TabSheet6->SetTabVisible(comNota);
        return;
    }
    // A missing setting reads as 0 and also ends here, leaving the controls to the rules that
    // follow in FormShow.
    if (numero(U_NORVA::RetornaConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO"))) != 1) return;
    const QString situacao = campo("SITUACAO_APROVACAO").AsString();
    if (situacao != "A" && situacao != "V") {
        RG_Origem->setEnabled(true);
        habilita({DBEdit15, B_Especie, DBEdit1, DBEdit2, b_Fornecedor, DBDateEdit2, DBDateEdit3, DBEdit4, DBEdit7, VelmarDBCalcEdit4,
                  DBComboBox1, DBDateEdit4},
                 true);
        ui::setColor(DBComboBox1, ui::clWindow);
        Label32->setVisible(comNota);
        TabSheet6->SetTabVisible(comNota);
        regraReplicacao();
    } else if (origem != "P") {
        habilita({DBEdit13, B_Local, RG_Origem, DBEdit15, B_Especie, DBDateEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, DBEdit7, DBEdit2,
                  b_Fornecedor, VelmarDBCalcEdit4, DBComboBox1, DBDateEdit4},
                 false);
        ui::setColor(DBComboBox1, ui::clMenu);
        // The title number stays open although the rest of the identification was just closed.
        DBEdit1->setEnabled(true);
        TabSheet6->SetTabVisible(true);
        edmObservacao->SetReadOnly(false);
        edmObservacaoPagEletronico->SetReadOnly(false);
        regraReplicacao();
        // Called only on the two paths with "A" or "V", where changing the distribution depends on
        // the user's own right.
        regraDistribuicao();
    } else {
        RG_Origem->setEnabled(true);
        habilita({DBEdit15, B_Especie, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, DBEdit7}, true);
        TabSheet6->SetTabVisible(false);
        regraReplicacao();
        regraDistribuicao();
    }
}

void TF_Titulo_Pagar_Detalhe::AtivaDesativaControle()
{
    // Currency, charges and bank open and close as one block, so the list is shared by the two
    // branches below.
    const std::initializer_list<QWidget*> moedaEncargos = {DBEdit4, b_indice, dbMultaPerc, DBEdit8, dbMoraPerc, DBEdit9, DBEdit12, DBEdit16,
                                                           DBEdit10, b_Banco, DBEdit11, DBEdit14, dbEdtTaxaBoleto};
    // True opens the title for change and returns. Otherwise the title is closed, and the second
    // half decides how much of it may still be altered.
    if (AtivaOuDesativa) {
        regraReplicacao();
        habilita({DBEdit13, B_Local}, true);
        RG_Origem->SetReadOnly(false);
        B_Novo->setVisible(true);
        Novo1->SetEnabled(true);
        habilita({b_parcela, b_adiciona, b_modifica, b_exclui}, true);
        for (ui::MenuItem* m : {Adiciona1, Modifica1, Exclui1}) m->SetEnabled(true);
        habilita(moedaEncargos, true);
        edmObservacao->SetReadOnly(false);
        edmObservacaoPagEletronico->SetReadOnly(false);
        habilita({DBEdit1, b_Matricula}, true);
        return;
    }
    habilita({DBEdit13, B_Local}, false);
    RG_Origem->SetReadOnly(true);
    // Instalments remain available on a title that is otherwise closed.
    b_parcela->setEnabled(true);
    habilita({b_adiciona, b_modifica, b_exclui}, altera_distribuicao);
    Novo1->SetEnabled(false);
    for (ui::MenuItem* m : {Adiciona1, Modifica1, Exclui1}) m->SetEnabled(false);
    B_Novo->setEnabled(false);
    habilita(moedaEncargos, false);
    regraReplicacao();
    // Despite its name, a value other than 0 in the first column of this query permits the change.
    // A query that is closed or empty counts as no permission.
    const bool altera = lista_->Q_BloqueiaAlteracaoTitulo.Active() && !lista_->Q_BloqueiaAlteracaoTitulo.IsEmpty()
                        && lista_->Q_BloqueiaAlteracaoTitulo.Fields(0).AsFloat() != 0;
    if (altera) {
        habilita({DBEdit15, B_Especie, DBEdit2, b_Fornecedor, DBDateEdit2, DBDateEdit3, DBEdit7, VelmarDBCalcEdit4, DBComboBox1,
                  DBDateEdit4},
                 true);
        ui::setColor(DBComboBox1, ui::clWindow);
        edmObservacao->SetReadOnly(false);
        // Even where changes are permitted, the observation for electronic payment stays
        // read-only, unlike the ordinary one.
        edmObservacaoPagEletronico->SetReadOnly(true);
        habilita({DBEdit1, b_Matricula}, true);
    } else {
        habilita({DBEdit15, B_Especie, DBEdit2, b_Fornecedor, DBDateEdit1, DBDateEdit2, DBDateEdit3, DBEdit7, VelmarDBCalcEdit4,
                  DBComboBox1, DBDateEdit4},
                 false);
        ui::setColor(DBComboBox1, ui::clMenu);
        edmObservacao->SetReadOnly(true);
        edmObservacaoPagEletronico->SetReadOnly(true);
        habilita({DBEdit1, b_Matricula}, false);
    }
}

// ---- origin ---------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::desabilita_origem_avulso()
{
    // Over a visible list, a title of origin "D" or "P" may only move to index 3, Outras Despesas:
    // a forecast can become an expense, but neither can become a note or a contract. Button may
    // return null for an index that does not exist, so each one is tested.
    if (!lista_->Visible() || !MainTable || !MainTable->Active()) return;
    const QString origem = campo("ORIGEM").AsString();
    if (origem != "D" && origem != "P") return;
    for (int i : {0, 1, 2, 4, 5, 6})
        if (QAbstractButton* b = RG_Origem->Button(i)) b->setEnabled(false);
    if (QAbstractButton* b = RG_Origem->Button(3)) b->setEnabled(true);
}

void TF_Titulo_Pagar_Detalhe::habilita_origem_previsao()
{
    // Tests the value shown in the group and not the stored field, and applies only to an existing
    // title in edit.
    if (!MainTable || MainTable->State() != data::DataSetState::Edit || RG_Origem->Value() != "P") return;
    const QString situacao = campo("SITUACAO_APROVACAO").AsString();
    // Any approval other than "N" or "V" keeps the locks set earlier.
    if (situacao != "N" && situacao != "V") return;
    for (QWidget* w : std::initializer_list<QWidget*>{DBDateEdit2, DBDateEdit3, DBEdit7, DBEdit1, DBEdit15}) {
        w->setEnabled(true);
        ui::setColor(w, ui::clWindow);
    }
    // The group itself has to be enabled as well, since the single choice left open below would be
    // unusable inside a disabled group.
    habilita({B_Especie, b_adiciona, b_modifica, b_exclui, RG_Origem}, true);
    edmObservacao->SetReadOnly(false);
    edmObservacaoPagEletronico->SetReadOnly(false);
    for (int i : {0, 1, 2, 4, 5, 6})
        if (QAbstractButton* b = RG_Origem->Button(i)) b->setEnabled(false);
    if (QAbstractButton* b = RG_Origem->Button(3)) b->setEnabled(true);
}

// Recorded on entering the group, not on each click. Entering at index 0, choosing 1 and then 3
// and refusing to drop the notes goes back to 0.
void TF_Titulo_Pagar_Detalhe::RG_OrigemEnter(QObject*) { oldOrigem = RG_Origem->ItemIndex(); }

void TF_Titulo_Pagar_Detalhe::RG_OrigemChange()
{
    // Works from the value on screen, so it can follow a click before the field is saved. Besides
    // the note tab, it shows the contract controls for "T" without an exchange contract and the
    // enrolment for "C".
    const QString v = RG_Origem->Value();
    const bool comNota = v == "M" || v == "T" || v == "A";
    Label32->setVisible(comNota);
    TabSheet6->SetTabVisible(comNota);
    const bool contrato = v == "T" && MainTable && MainTable->Active() && campo("CONTRATO_CAMBIO").AsFloat() == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{Label40, DBEdit18, B_Contrato}) w->setVisible(contrato);
    for (QWidget* w : std::initializer_list<QWidget*>{lblDocumento, dbdtDocumento, b_Matricula}) w->setVisible(v == "C");
}

void TF_Titulo_Pagar_Detalhe::RG_OrigemClick(QObject*)
{
    // The index decides whether the notes are at stake, the value decides which controls apply.
    // Notes are linked to indexes 0 to 2, the three origins that show the note tab.
    const int i = RG_Origem->ItemIndex();
    const QString v = RG_Origem->Value();
    if (v == "M") {
        TabSheet6->SetTabVisible(true);
        DBEdit20->setEnabled(false);
    } else if (v == "P") {
        TabSheet6->SetTabVisible(false);
        DBEdit20->setEnabled(true);
    } else if (v == "T" || v == "A") {
        TabSheet6->SetTabVisible(true);
        DBEdit20->setEnabled(false);
    } else {
        TabSheet6->SetTabVisible(false);
        DBEdit20->setEnabled(true);
    }
    // For an existing title the replication rule has the last word on the company, over what the
    // branches above just set.
    if (MainTable && MainTable->State() == data::DataSetState::Edit) regraReplicacao();
    colore(DBEdit2);
    colore(DBEdit20);
    AplicaLocalCobrancaUsuario();
    RG_OrigemChange();
    // Asks only when the new origin is past index 2 and the title does have notes. Once the user
    // has agreed, further clicks do not ask again.
    if (i > 2 && Q_NotaEntrada.Active() && !Q_NotaEntrada.IsEmpty() && !desvincularNotas_) {
        if (ui::MessageDlg(L("As notas relacionadas ao título serão excluidas!") + '\n' + L("Confirma a exclusão?"),
                           ui::MsgDlgType::Warning, ui::mbYes | ui::mbNo)
            == ui::mrYes) {
            // Detached with the save, in its transaction; cancelling the title keeps them.
            desvincularNotas_ = true;
            // Only the row in memory changes here, and only if it can be edited; the stored link
            // and the due dates of the note are handled in the save.
            if (emEdicao()) campo("SEQUENCIAL_NOTA_ENTRADA").Clear();
        } else {
            RG_Origem->SetItemIndex(oldOrigem);
            SetActiveControl(RG_Origem);
        }
    }
}

void TF_Titulo_Pagar_Detalhe::desvinculaNotasPendente()
{
    // Called on every save of operation 0, and does nothing unless the user agreed to drop the
    // notes.
    if (!desvincularNotas_) return;
    desvincularNotas_ = false;
    const double chave = campo("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    data::Query q;
    // Works by the title's key: first the link on the title is cleared, then its due-date rows of
    // the notes are deleted. The same query object serves both, with the parameter bound again
    // after the text changes.
    q.SQL.SetText(QStringLiteral("UPDATE /*PRG #4044*/ NORVA_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL "
                                 "WHERE SEQUENCIAL_TITULO_PAGAR = :CHAVE"));
    q.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(chave);
    q.ExecSQL();
    q.SQL.SetText(QStringLiteral("DELETE /*PRG #4044*/ FROM NORVA_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = :CHAVE"));
    q.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(chave);
    q.ExecSQL();
}

void TF_Titulo_Pagar_Detalhe::RG_OrigemExit(QObject*)
{
    // Uses the same condition that makes the contract visible, and checks that it can take the
    // focus, since it may still be disabled by another rule.
    if (RG_Origem->Value() == "T" && MainTable && campo("CONTRATO_CAMBIO").AsFloat() == 0 && ui::canFocus(DBEdit18))
        SetActiveControl(DBEdit18);
}

void TF_Titulo_Pagar_Detalhe::PageControl1Change(QObject*)
{
    const double chave = campo("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    if (PageControl1->ActivePage() == TabSheet4) {
        // Read again each time the tab is opened, so the grid shows what is stored at that moment.
        Q_Titulo_Modalidade.Close();
        Q_Titulo_Modalidade.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(chave);
        Q_Titulo_Modalidade.Open();
    } else if (PageControl1->ActivePage() == TabSheet2) {
        // Opening the distribution tab is one of the points where the costs are generated; leaving
        // for a new title and making instalments are the others in this code.
        GeraCustoTituloPagar();
    }
    desabilita_origem_avulso();
    if (PageControl1->ActivePage() == TabSheet3) AjustaResumoMoedas();
    if (PageControl1->ActivePage() == tabAnexos) tabAnexosShow();
    if (PageControl1->ActivePage() == tbFavorecido) {
        // Caption and mask follow the same test: "J" gives CNPJ, and any other value, an empty one
        // included, gives CPF.
        const QString tipo = campo("TIPO_PESSOA_FAVORECIDO_CCE").AsString();
        lblCNPJ->SetCaption(tipo == "J" ? QStringLiteral("CNPJ") : QStringLiteral("CPF"));
        Q_Aux.Close();
        Q_Aux.ParamByName(QStringLiteral("TIPO_ENTIDADE")).SetAsString(tipo == "J" ? QStringLiteral("J") : QStringLiteral("F"));
        Q_Aux.Open();
        // Without a configuration row the mask is emptied and the number appears as stored.
        campo("CGC_FAVORECIDO").EditMask = Q_Aux.IsEmpty() ? QString() : Q_Aux.Fields(0).AsString();
    }
}

// ---- save and close -------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::Grava()
{
    // Marks the save as running. The small struct lowers the flag on every way out, so a save that
    // throws does not leave it raised.
    emGravacao_ = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{emGravacao_};
    TF_DetailGrid2::Grava();
    // The flags change only after the base save has returned. If it throws, custoPendente_ stays
    // up and the next attempt generates the costs again.
    gravou = true;
    custoPendente_ = false;
    previaCusto_ = false;
    const double chave = campo("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    // The costs may have been regenerated in the database during the save, so the grid and its
    // total are read again.
    Q_Custo_Titulo_Pagar.Close();
    Q_Custo_Titulo_Pagar.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(chave);
    Q_Custo_Titulo_Pagar.Open();
    ReabreTotalCusto();
    lblCustoRegenerado->setVisible(false);
}

void TF_Titulo_Pagar_Detalhe::Gravar(data::Query& Query)
{
    try {
        // Posts, applies and clears the cache, then goes back to Edit so the window can continue
        // on the same row.
        if (Query.State() == data::DataSetState::Edit || Query.State() == data::DataSetState::Insert) Query.Post();
        Query.ApplyUpdates();
        Query.CommitUpdates();
        Query.Edit();
    } catch (...) {
        // If the failure came after the post, the row is in Browse; it is put back into Edit so
        // the user can correct it. The error still goes to the caller.
        if (Query.State() == data::DataSetState::Browse) Query.Edit();
        throw;
    }
}

void TF_Titulo_Pagar_Detalhe::B_GravaClick(QObject* Sender)
{
    // The typed text reaches the fields before they are checked.
    if (emEdicao()) MainTable->UpdateRecord();
    // A number made of blanks counts as missing. Abort is thrown after the message, so nothing
    // after it runs and the base save is not reached.
    if (campo("NUMERO_TITULO").AsString().trimmed().isEmpty()) {
        ui::MessageDlg(L("Numero do Titulo Precisa Ser Preenchido !"), ui::MsgDlgType::Error, ui::mbOK);
        throw data::Abort();
    }
    if (campo("CODIGO_ESPECIE").AsString().trimmed().isEmpty()) {
        ui::MessageDlg(QString::fromUtf8(msg::EspecieNaoPermitida), ui::MsgDlgType::Error, ui::mbOK);
        throw data::Abort();
    }
    // Comes after the checks, so a refused save leaves the row in the state it had.
    if (!emEdicao()) MainTable->Edit();
    TF_DetailGrid2::B_GravaClick(Sender);
}

void TF_Titulo_Pagar_Detalhe::B_NovoClick(QObject* Sender)
{
    // The current title is settled before a new one begins: its costs are generated and its
    // apportionment checked. If Verifica_Rateio aborts, no new row is started.
    GeraCustoTituloPagar();
    Verifica_Rateio();
    if (!emEdicao()) MainTable->Edit();
    TF_DetailGrid2::B_NovoClick(Sender);
    // The controls still carry the locks of the title just left, so the ones a new title needs are
    // opened again once the base has moved on.
    b_parcela->setEnabled(true);
    if (B_Novo->isEnabled() && ui::canFocus(RG_Origem)) SetActiveControl(RG_Origem);
    DBEdit20->SetReadOnly(false);
    DBEdit20->setEnabled(true);
    ui::setColor(DBEdit20, ui::clWindow);
    habilita({b_Empresa, VelmarDBCalcEdit4, DBDateEdit4, edmObservacao, edmObservacaoPagEletronico}, true);
}

void TF_Titulo_Pagar_Detalhe::FormClose(QObject* Sender, ui::CloseAction& Action)
{
    // Taken before the base close, which may save or discard the row; the comparison further down
    // needs to know how things stood at the start.
    const bool pendente = MainTable && MainTable->Active() && (MainTable->UpdatesPending() || U_NORVA::RegistroAlterado(MainTable));
    // Regenerated rows on the cost tab are a change of their own, written only by a save.
    if (previaCusto_ && !pendente && !NO_Update) {
        switch (ui::MessageDlg(QStringLiteral("Dados alterados. Deseja gravar o registro?"), ui::MsgDlgType::Confirmation,
                               ui::mbYes | ui::mbNo | ui::mbCancel)) {
            case ui::mrYes: Grava(); break;
            case ui::mrNo: nao_gravou = true; break;
            // Cancel leaves at once, before the base close or any clean-up, so the window
            // continues as it was.
            default: Action = ui::CloseAction::None; return;
        }
    }
    TF_DetailGrid2::FormClose(Sender, Action);
    if (Action == ui::CloseAction::None) return;
    // Changes that existed at the start, are gone now and were not saved must have been given up,
    // which is recorded in nao_gravou.
    if (pendente && MainTable && !MainTable->UpdatesPending() && !gravou) nao_gravou = true;
    if (previaCusto_) {
        // Given up: the tab shows the stored rows again.
        previaCusto_ = false;
        custoPendente_ = false;
        lblCustoRegenerado->setVisible(false);
        // The parameter still holds the title's key, so closing and opening is enough to bring
        // back the stored rows.
        Q_Custo_Titulo_Pagar.Close();
        Q_Custo_Titulo_Pagar.Open();
        ReabreTotalCusto();
    }

    if (AtivaOuDesativa) {
        try {
            Verifica_Rateio();
        } catch (const data::Abort&) {
            // A failed apportionment check keeps the window open. Only Abort is caught; any other
            // error goes on to the caller.
            Action = ui::CloseAction::None;
            return;
        }
    }

    // After instalments the list shows the open titles again, from an empty search.
    if (gerou_parcela == 1) {
        // The filters are set first and the search button is pressed last, since the search has to
        // run with the values set here.
        lista_->Q_TituloPagar.Close();
        lista_->Q_TituloPagar.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(0);
        lista_->Combo_Empresa->SetKeyValue(data::Value(0.0));
        lista_->CheckBox1->SetChecked(true);
        lista_->CheckBox2->SetChecked(false);
        lista_->CheckBox3->SetChecked(false);
        lista_->ComboBox1->SetItemIndex(0);
        lista_->ComboBox2->SetItemIndex(0);
        lista_->Word_Search->SetText(QString());
        lista_->B_Pesquisa->Click();
    }

    // The minimum due term, checked only while something is still unsaved.
    if (MainTable && MainTable->Active() && !MainTable->IsEmpty()
        && (MainTable->UpdatesPending() || U_NORVA::RegistroAlterado(MainTable))) {
        // The term is taken from the company of the place of collection. A missing parameter reads
        // as 0, which switches the check off.
        double minimo = numero(U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.PARAMETROS"), QStringLiteral("DIAS_MINIMO_VENCIMENTO"),
                                                   QStringLiteral("CODIGO_EMPRESA"), QString(), campo("CODIGO_EMPRESA_LOCAL").AsFloat()));
        const QDate emissao = campo("DATA_EMISSAO").AsDate(), vencimento = campo("DATA_VENCIMENTO").AsDate();
        // A missing date counts as 0 days. Issued on 1 March and due on 8 March gives 7, which
        // falls short of a minimum of 10 and exceeds one of 5.
        const double dias = emissao.isValid() && vencimento.isValid() ? emissao.daysTo(vencimento) : 0;
        // A budget of the stored cost rows may ask a term of its own.
        const double porEmpenho = DiasMinimoEmpenho(campo("CODIGO_EMPRESA").AsFloat(), campo("SEQUENCIAL_TITULO_PAGAR").AsFloat(), QVariant());
        // A negative answer means no budget sets a term, so the company's stays. Zero or more
        // replaces it, and a zero turns the check off.
        if (porEmpenho >= 0) minimo = porEmpenho;
        Q_Conversao.Close();
        Q_Conversao.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
        Q_Conversao.Open();
        // Conversion titles are exempt through the empty test on Q_Conversao, and a row still in
        // edit is not held back, as it is cancelled below.
        if (minimo > 0 && dias < minimo && Q_Conversao.IsEmpty() && !emEdicao()) {
            ui::MessageDlg(L("O prazo de vencimento deve ser maior que ") + QString::number(int(minimo)) + L(" dias!"),
                           ui::MsgDlgType::Information, ui::mbOK);
            PageControl1->SetActivePage(TabSheet1);
            if (ui::canFocus(DBDateEdit2)) SetActiveControl(DBDateEdit2);
            Action = ui::CloseAction::None;
            return;
        }
    }

    // The next show starts from the designed layout.
    for (QWidget* w : std::initializer_list<QWidget*>{DBEdit1, DBEdit2, DBEdit13, DBEdit15, DBEdit18, DBEdit20, DBEdit4, DBEdit7,
                                                      dbMultaPerc, dbMoraPerc, DBEdit12, DBEdit8, DBEdit9, DBEdit14, DBEdit11,
                                                      DBEdit16, DBEdit10, dbEdtTaxaBoleto, dbdtDocumento, B_Local, b_Empresa,
                                                      B_Especie, b_Fornecedor, B_Contrato, b_Matricula, b_indice, b_Banco,
                                                      DBDateEdit2, DBDateEdit3, DBDateEdit4, edmObservacao,
                                                      edmObservacaoPagEletronico, DBComboBox1, VelmarDBCalcEdit4, RG_Origem})
        w->setEnabled(true);
    // Whatever is still being edited at this point was not saved, so it is dropped and the list's
    // row returns to its former values.
    if (emEdicao()) MainTable->Cancel();
    // A detach the user agreed to is dropped with the changes it belonged to.
    desvincularNotas_ = false;
    custoPendente_ = false;
    previaCusto_ = false;
}

void TF_Titulo_Pagar_Detalhe::b_parcelaClick(QObject*)
{
    if (DBEdit7->Text().trimmed().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Valor deve ser digitado !"), ui::MsgDlgType::Error, ui::mbOK);
        if (ui::canFocus(DBEdit4)) SetActiveControl(DBEdit4);
        throw data::Abort();
    }
    // The costs are generated before the save, so that the title and its distribution are stored
    // together before the instalments are made.
    GeraCustoTituloPagar();
    // Saved only when the title is open for change, not yet settled and being edited; in other
    // cases the dialog works from what is already stored.
    if (AtivaOuDesativa && campo("DATA_BAIXA").IsNull() && emEdicao()) Grava();
    TF_GerarParcelasContasPagar& dlg = *F_GerarParcelasContasPagar;
    dlg.Edit1->SetText(QStringLiteral("1"));
    dlg.Label7->SetCaption(data::formatFloat(QStringLiteral("##,###,##0.00"), campo("VALOR").AsFloat()));
    // The dialog starts from the original due date, not from the current one, which may have been
    // postponed.
    dlg.cxDateEdit1->SetDate(campo("DATA_VENCIMENTO_ORIGINAL").AsDate());
    for (QWidget* w : std::initializer_list<QWidget*>{dlg.Label5, dlg.Label8, dlg.Label6, dlg.DBText1}) w->setVisible(false);
    dlg.VelmarRadioGroup1->SetItemIndex(2);
    dlg.ShowModal();
    // The list shows the last instalment made, or the title again.
    const double chave = dlg.v_new_sequencial != 0 ? dlg.v_new_sequencial : campo("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    data::Query& q = lista_->Q_TituloPagar;
    // The key was read above because closing the query takes away the row that campo reads. A
    // v_new_sequencial of 0 means no instalment was made, and the title's own key is used.
    q.Close();
    // Goes back to the list's main statement if there is one; an empty text leaves the present
    // statement in place.
    if (!lista_->GetSQLPrincipal().isEmpty()) q.SQL.SetText(lista_->GetSQLPrincipal());
    q.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(0);
    q.ParamByName(QStringLiteral("USUARIO")).SetAsString(U_NORVA::RetornaUsuario());
    q.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(chave);
    // The three status filters are all switched on, so the title is not left out for being open,
    // settled or overdue.
    for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) q.ParamByName(QString::fromLatin1(p)).SetAsString(QStringLiteral("S"));
    q.Open();
    // The window stays open after the dialog, so the row found is put into edit again.
    if (!q.IsEmpty()) q.Edit();
    Q_Custo_Titulo_Pagar.Close();
    Q_Custo_Titulo_Pagar.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(chave);
    Q_Custo_Titulo_Pagar.Open();
    ReabreTotalCusto();
    PageControl1->SetActivePage(TabSheet1);
    if (ui::canFocus(DBDateEdit2)) SetActiveControl(DBDateEdit2);
    // Set at the end, so an exception earlier on does not make FormClose reset the list's filters.
    gerou_parcela = 1;
}


}  // namespace payables
