/*
 * Builds and previews a report of changed boleto configuration values, one detail row per changed
 * field with the old and new value side by side. The constructor prepares the query text and the
 * page layout, and nothing is read until Pr_ImprimeDivergenciaHomologacao opens the query. That
 * method fills the title and user strings, and the before-print handler copies them into labels it
 * finds by name, so the strings must be set before the preview runs. The names given in the layout
 * and those looked up in the handler have to stay the same.
 */
#include "printing/U_Rel_DivergenciaHomologacao.h"

#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"

#include "platform/ui/Form.h"

#include <memory>

namespace printing {

namespace data = platform::data;
namespace report = platform::report;
namespace ui = platform::ui;

namespace {

// Letter paper, in millimetres.
constexpr double kCartaLargura = 215.9, kCartaAltura = 279.4;

}  // namespace

TF_Rel_DivergenciaHomologacao::TF_Rel_DivergenciaHomologacao(QObject* owner)
    : TFilter(owner, QStringLiteral("F_Rel_DivergenciaHomologacao"))
{
    SetCaption(QStringLiteral("Divergências Homologação Boleto"));
    Q_DivergenciaHomologacaoBoleto.DatabaseName = QStringLiteral("Data_Base");
    Q_DivergenciaHomologacaoBoleto.SQL.Add("SELECT D.SEQUENCIAL_CONTA_CORRENTE,");
    Q_DivergenciaHomologacaoBoleto.SQL.Add("       TO_CHAR(EC.ID_ESPECIE_COBRANCA) || ' - ' || EC.DESCRICAO ESPECIE_COBRANCA_DESCRICAO,");
    Q_DivergenciaHomologacaoBoleto.SQL.Add("       D.SEQUENCIAL_TITULO_RECEBER,");
    // Company 7 comes out as "(07)" followed directly by its name.
    Q_DivergenciaHomologacaoBoleto.SQL.Add("       '(' || LPAD(TO_CHAR(E.CODIGO_EMPRESA), 2, '0') || ')' || E.RAZAO_SOCIAL RAZAO_SOCIAL,");
    Q_DivergenciaHomologacaoBoleto.SQL.Add("       TO_CHAR(B.CODIGO_BANCO) || ' - ' || B.NOME BANCO_DESCRICAO,");
    Q_DivergenciaHomologacaoBoleto.SQL.Add("       A.CODIGO_AGENCIA || ' - ' || A.NOME AGENCIA_DESCRICAO,");
    Q_DivergenciaHomologacaoBoleto.SQL.Add("       C.NUMERO_CONTA || '-' || C.DIGITO || ' - ' || C.NOME CONTA_DESCRICAO,");
    Q_DivergenciaHomologacaoBoleto.SQL.Add("       D.CAMPO_ALTERADO, D.VALOR_ANTIGO, D.VALOR_NOVO");
    Q_DivergenciaHomologacaoBoleto.SQL.Add("  FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO D");
    // These are inner joins, so a divergence whose account, title, company, species, agency or
    // bank row is absent does not appear at all. The company is the title's, while the bank is
    // reached through the account's agency.
    Q_DivergenciaHomologacaoBoleto.SQL.Add("  JOIN NORVA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = D.SEQUENCIAL_CONTA_CORRENTE");
    Q_DivergenciaHomologacaoBoleto.SQL.Add("  JOIN NORVA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = D.SEQUENCIAL_TITULO_RECEBER");
    Q_DivergenciaHomologacaoBoleto.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = T.CODIGO_EMPRESA");
    Q_DivergenciaHomologacaoBoleto.SQL.Add("  JOIN NORVA_FIN.ESPECIE_COBRANCA EC ON EC.ID_ESPECIE_COBRANCA = D.ID_ESPECIE_COBRANCA");
    Q_DivergenciaHomologacaoBoleto.SQL.Add("  JOIN NORVA_FIN.AGENCIA A ON A.ID_AGENCIA = C.ID_AGENCIA");
    Q_DivergenciaHomologacaoBoleto.SQL.Add("  JOIN NORVA_FIN.BANCO B ON B.CODIGO_BANCO = A.CODIGO_BANCO");
    // The user's own check: another user's rows are his.
    Q_DivergenciaHomologacaoBoleto.SQL.Add(" WHERE D.USUARIO = USER");
    // Rows of the same changed field stand together, whichever title they belong to.
    Q_DivergenciaHomologacaoBoleto.SQL.Add(" ORDER BY D.CAMPO_ALTERADO");
    montaRelatorio();
}

// Positions are in millimetres within each band. It runs once, from the constructor, because each
// Add call puts a further element on the band.
void TF_Rel_DivergenciaHomologacao::montaRelatorio()
{
    report::Report& r = ppR_DivergenciaHomologacao;
    r.Page.sizeMm = QSizeF(kCartaLargura, kCartaAltura);
    r.Margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    // The query is attached while still closed; it is opened just before the preview.
    r.SetDataSet(&Q_DivergenciaHomologacaoBoleto);
    r.BeforePrint = [this](report::Report& rel) { ppR_DivergenciaHomologacaoBeforePrint(rel); };
    // Read after paper and margins are set, as both decide it: 215.9 mm less 6.35 mm on each side
    // leaves 203.2 mm.
    const double largura = r.BandWidth();

    report::Band& topo = r.PageHeader();
    topo.Height = 52;
    report::Picture& logo = topo.AddPicture({0, 0, 32, 16});
    logo.Name = QStringLiteral("ppImageLogo");
    // Left empty here, since the before-print handler supplies the text. It starts 4 mm to the
    // right of the 32 mm wide logo.
    auto& titulo = topo.AddLabel({36, 0, largura - 36, 7}, QString());
    titulo.Name = QStringLiteral("ppLabelTitulo");
    titulo.Font.pointSize = 13;
    titulo.Font.bold = true;
    // Rows are 5 mm apart; the last, at 38, ends at 43 and so clears the column titles at 45.5.
    const struct {
        const char* rotulo;
        const char* campo;
        double y;
    } cabecalho[] = {{"Empresa:", "RAZAO_SOCIAL", 18},
                     {"Banco:", "BANCO_DESCRICAO", 23},
                     {"Agência:", "AGENCIA_DESCRICAO", 28},
                     {"Conta Corrente:", "CONTA_DESCRICAO", 33},
                     {"Espécie Cobrança:", "ESPECIE_COBRANCA_DESCRICAO", 38}};
    for (const auto& c : cabecalho) {
        topo.AddLabel({0, c.y, 38, 5}, QString::fromUtf8(c.rotulo)).Font.bold = true;
        topo.AddDataText({39, c.y, largura - 39, 5}, QString::fromLatin1(c.campo));
    }
    // The two value columns share what the field name leaves: with 203.2 mm each gets 66.6 mm, so
    // the columns start at 0, 70 and 136.6.
    const double colCampo = 70, colValor = (largura - colCampo) / 2;
    const std::pair<const char*, double> colunas[] = {
        {"Campo Alterado", 0}, {"Valor Antigo", colCampo}, {"Valor Novo", colCampo + colValor}};
    for (const auto& [texto, x] : colunas) topo.AddLabel({x, 45.5, colValor, 5}, QString::fromUtf8(texto)).Font.bold = true;
    topo.AddLine({0, 51}, {largura, 51});

    report::Band& linha = r.Detail();
    linha.Height = 5;
    // The 2 mm taken off the first two cells keep their text apart from the next column; the last
    // cell runs to the band's edge.
    linha.AddDataText({0, 0, colCampo - 2, 5}, QStringLiteral("CAMPO_ALTERADO"));
    linha.AddMemo({colCampo, 0, colValor - 2, 5}, QStringLiteral("VALOR_ANTIGO"));
    linha.AddMemo({colCampo + colValor, 0, colValor, 5}, QStringLiteral("VALOR_NOVO"));

    report::Band& rodape = r.PageFooter();
    rodape.Height = 7;
    rodape.AddLine({0, 0.5}, {largura, 0.5});
    rodape.AddLabel({0, 1.5, 45, 5}, QStringLiteral("QUILLORA Software")).Font.pointSize = 7;
    rodape.AddLabel({50, 1.5, 14, 5}, QStringLiteral("Usuário:")).Font.pointSize = 7;
    auto& usuario = rodape.AddLabel({64, 1.5, 40, 5}, QString());
    usuario.Name = QStringLiteral("ppLabelUsuario");
    usuario.Font.pointSize = 7;
    rodape.AddLabel({108, 1.5, 15, 5}, QStringLiteral("Emissão:")).Font.pointSize = 7;
    auto& quando = rodape.AddSystemVariable({123, 1.5, 35, 5}, report::SystemVariable::Kind::PrintDateTime);
    quando.Format = QStringLiteral("dd/mm/yyyy h:nn");
    quando.Font.pointSize = 7;
    // Its width is whatever remains after 160 mm, so the right-aligned number ends at the margin.
    auto& pagina = rodape.AddSystemVariable({160, 1.5, largura - 160, 5}, report::SystemVariable::Kind::PageNumber);
    pagina.Font.pointSize = 7;
    pagina.Alignment = Qt::AlignRight | Qt::AlignTop;
}

void TF_Rel_DivergenciaHomologacao::ppR_DivergenciaHomologacaoBeforePrint(report::Report& rel)
{
    // A label that is not found is skipped, so renaming one leaves it blank without any error.
    if (auto* titulo = rel.Find<report::Label>(QStringLiteral("ppLabelTitulo"))) titulo->Text = TituloRelatorio;
    if (auto* usuario = rel.Find<report::Label>(QStringLiteral("ppLabelUsuario"))) usuario->Text = UsuarioRelatorio;
    auto* logo = rel.Find<report::Picture>(QStringLiteral("ppImageLogo"));
    if (!logo || !logo->Visible || logoCarregado_) return;
    // Set before the attempt, so a failed load is not repeated at the next print. While the logo
    // is hidden the flag stays clear, and it can still be loaded once shown.
    logoCarregado_ = true;
    try {
        logo->Image = U_NORVA::RetornaLogotipoEmpresa();
    } catch (const std::exception&) {
        // A report without the logo still tells what changed.
        logo->Image = QImage();
    }
}

void TF_Rel_DivergenciaHomologacao::Pr_ImprimeDivergenciaHomologacao()
{
    // Closes the query on return and on an exception alike. Being declared before the preview
    // form, it is destroyed after it, so the form is gone before its data is closed.
    struct Fecha {
        data::Query& q;
        ~Fecha() { q.Close(); }
    } fecha{Q_DivergenciaHomologacaoBoleto};
    // Closing first makes Open run the select again instead of keeping rows from an earlier call.
    Q_DivergenciaHomologacaoBoleto.Close();
    Q_DivergenciaHomologacaoBoleto.Open();
    UsuarioRelatorio = U_NORVA::RetornaUsuario();
    TituloRelatorio = QStringLiteral("Divergências Homologação Boleto");
    ppR_DivergenciaHomologacao.Title = TituloRelatorio;
    ppR_DivergenciaHomologacao.Device = report::Report::DeviceType::Screen;
    std::unique_ptr<framework::TF_Preview> preview(ui::CreateForm<framework::TF_Preview>(this));
    preview->Execute(ppR_DivergenciaHomologacao);
}

// The form lives only for this call and is freed also when an error passes through, so nothing may
// keep a pointer to it afterwards.
void MostraDivergenciasHomologacao(QObject* owner)
{
    std::unique_ptr<TF_Rel_DivergenciaHomologacao> f(ui::CreateForm<TF_Rel_DivergenciaHomologacao>(owner));
    f->Pr_ImprimeDivergenciaHomologacao();
}

}  // namespace printing
