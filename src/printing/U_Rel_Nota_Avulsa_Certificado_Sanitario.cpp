/*
 * Runs the dialog that prints a transit guide or a sanitary certificate for one invoice. The
 * constructor builds the controls, stores the SQL and identifies the invoice from the caller's
 * selection; showing the form then loads the company's defaults, so the company code has to be
 * known by that time. Either button composes the document in RDprint through montaDocumento, and
 * the result goes to a preview or to a print queue. The layout itself comes from a routine looked
 * up by its configured name, which receives this form and can use its building blocks. Those
 * blocks read the open Q_Relatorio row, the edit boxes and the totals and flags kept on the form,
 * so these must be in place before the totals are written.
 */
#include "printing/U_Rel_Nota_Avulsa_Certificado_Sanitario.h"

#include "printing/U_Rel_Nota_Avulsa_Certificado_Rotinas.h"

#include "framework/Rotinas.h"
#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"

#include "platform/data/Errors.h"
#include "platform/report/ReportError.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Control.h"
#include "platform/ui/Dialogs.h"

#include <QFontDatabase>
#include <QLocale>
#include <QPrinterInfo>

#include <memory>

namespace printing {

namespace data = platform::data;
namespace ui = platform::ui;
namespace report = platform::report;

namespace {

// Fixes the Brazilian format whatever the system locale is: numero(1234.5, 2) gives "1.234,50".
QString numero(double v, int casas)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', casas);
}

// Invoice numbers are held as double. Rounding to an integer first avoids the exponent form
// QString::number gives large doubles: 1234567 would otherwise come out as "1.23457e+06".
QString inteiro(double v) { return QString::number(qRound64(v)); }

}  // namespace

// The selection serves twice: leNota reads the invoice from it here, and cidadeGerenciador and
// empresaGerenciador look at it again while the totals are printed. The log callback may be empty,
// so each use tests it first.
TF_Rel_Nota_Avulsa_Certificado_Inspecao::TF_Rel_Nota_Avulsa_Certificado_Inspecao(QObject* owner, data::DataSet& selecao,
                                                                                 Log log, const QString& impressora)
    : TF_Print_Form(owner, QStringLiteral("F_Rel_Nota_Avulsa_Certificado_Inspecao")), Impressora(impressora),
      selecao_(selecao), log_(std::move(log))
{
    SetCaption(QStringLiteral("Parâmetros de Impressão do Certificado / Guia"));
    SetBorderStyle(ui::BorderStyle::Dialog);
    Position = ui::FormPosition::ScreenCenter;
    SetClientSize(520, 406);

    auto* corpo = new ui::Panel(this, QStringLiteral("Panel1"));
    corpo->SetBevelOuter(ui::BevelKind::None);
    ui::setAlign(corpo, ui::Align::Client);

    rgTipoDocumento = new ui::RadioGroup(corpo, QStringLiteral("rgTipoDocumento"), QStringLiteral("Tipo Documento"));
    rgTipoDocumento->SetColumns(2);
    // The order of the items matters: ItemIndex is compared directly with Guia and Certificado, so
    // a reordered list would print the wrong document.
    rgTipoDocumento->SetItems({QStringLiteral("Guia Trânsito"), QStringLiteral("Certificado Sanitário")});
    // Nothing is preselected, which makes montaDocumento refuse to print until the user has chosen
    // a type.
    rgTipoDocumento->SetItemIndex(-1);
    ui::setBounds(rgTipoDocumento, 8, 6, 504, 60);

    // Captions go through fromUtf8 because they hold accented letters; the control names are plain
    // ASCII, for which fromLatin1 is enough.
    const auto rotulo = [corpo](const char* nome, const char* texto, int left, int top) {
        auto* l = new ui::Label(corpo, QString::fromLatin1(nome), QString::fromUtf8(texto));
        ui::setBounds(l, left, top, 150, 16);
        return l;
    };
    const auto edit = [corpo](const char* nome, int left, int top, int width, bool maiusculas = false) {
        auto* e = new ui::Edit(corpo, QString::fromLatin1(nome));
        ui::setBounds(e, left, top, width, 22);
        if (maiusculas) e->SetCharCase(ui::CharCase::Upper);
        return e;
    };
    lblSerie = rotulo("lblSerie", "Série", 8, 72);
    edSerie = edit("edSerie", 8, 90, 60);
    // Only a starting value: FormShow replaces the series, the degrees and the number of copies
    // with the company's parameters. The unit in edGrau2 is not reloaded, so it stays as set here
    // or as the user types it.
    edSerie->SetText(QStringLiteral("1"));
    lblGraus = rotulo("lblGraus", "Graus", 80, 72);
    edGrau1 = edit("edGrau1", 80, 90, 60);
    edGrau1->SetText(QStringLiteral("0"));
    edGrau2 = edit("edGrau2", 144, 90, 80);
    edGrau2->SetText(QStringLiteral("GRAUS"));
    lblVias = rotulo("lblVias", "Vias", 236, 72);
    edVias = new ui::TNumEdit(corpo, QStringLiteral("edVias"));
    edVias->SetDecimals(0);
    ui::setBounds(edVias, 236, 90, 60, 22);
    lblHoraLacre = rotulo("lblHoraLacre", "Hora Lacre", 308, 72);
    VelmarDateTimeEdit3 = edit("VelmarDateTimeEdit3", 308, 90, 70);
    // horaLacre parses this text as hh:mm, so a changed mask must still leave two digits, a colon
    // and two digits in the text.
    VelmarDateTimeEdit3->SetEditMask(QStringLiteral("!90:00;1;_"));
    lblNumeroLacre = rotulo("lblNumeroLacre", "Número Lacre", 390, 72);
    edNumeroLacre = edit("edNumeroLacre", 390, 90, 122);

    lblEstabelecimentoOrigem = rotulo("lblEstabelecimentoOrigem", "Estabelecimento de Origem", 8, 118);
    edtEstabelecimentoOrigem = edit("edtEstabelecimentoOrigem", 8, 136, 372, true);
    LblSIF = rotulo("LblSIF", "SIF", 390, 118);
    EdtSif = edit("EdtSif", 390, 136, 122);
    lblMeioTransporte = rotulo("lblMeioTransporte", "Meio Transporte", 8, 164);
    edMeioTransporte = edit("edMeioTransporte", 8, 182, 372, true);
    lblPlaca = rotulo("lblPlaca", "Placa", 390, 164);
    edPlaca = edit("edPlaca", 390, 182, 122, true);
    lblObservacoes = rotulo("lblObservacoes", "Observações", 8, 210);
    Memo1 = new ui::Memo(corpo, QStringLiteral("Memo1"));
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ui::setBounds(Memo1, 8, 228, 504, 110);

    // The NVL calls supply series 1, 0 degrees and 3 copies where the company's row leaves these
    // columns null. FormShow binds the company and opens the query.
    Q_Parametro_Impressao.SQL.SetLines({QStringLiteral("SELECT /*PRG 6005*/ NVL(SERIE_CERTIFICADO, 1) SERIE,"),
                                        QStringLiteral("       NVL(GRAUS_CERTIFICADO, 0) GRAUS,"),
                                        QStringLiteral("       NVL(VIAS_CERTIFICADO, 3) VIAS,"),
                                        QStringLiteral("       INFORMAR_NUMERO_SIF"),
                                        QStringLiteral("  FROM NORVA_VEN.PARAMETROS"),
                                        QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    // Kept apart from the parameters above because it stays open after FormShow: comDados consults
    // it each time a totals block is printed.
    Q_Verifica_Imprime_Dados.SQL.SetLines({QStringLiteral("SELECT IMPRIME_DADOS_CERTIFICADO, CODIGO_EMPRESA"),
                                           QStringLiteral("  FROM NORVA_VEN.PARAMETROS"),
                                           QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    Q_Relatorio.SQL.SetLines(SqlRelatorio(false));
    // Holds the variant with CODIGO_PRODUTO_SIF. montaDocumento copies its text into Q_Relatorio
    // when needed, so campo can read the same query object in both cases.
    Q_RelatorioProdutoSif.SQL.SetLines(SqlRelatorio(true));

    // Both buttons run the one handler; the base form guards it on creation.
    B_Visualiza->OnClick = [this](QObject* s) { B_VisualizaClick(s); };
    B_Imprime->OnClick = [this](QObject* s) { B_VisualizaClick(s); };

    leNota();
}

// Builds the report query in two levels. The inner SELECT groups the invoice's items and takes the
// MIN and MAX of consignee, destination and address; the outer one prints the value if both ends
// match and 'DIVERSOS' otherwise. A null consignee also ends as 'DIVERSOS', since null = null is
// not true in Oracle, while a client without a city gives ' - ', because concatenation treats null
// as empty. produtoSif adds and removes columns, and the GROUP BY must change with them.
QStringList TF_Rel_Nota_Avulsa_Certificado_Inspecao::SqlRelatorio(bool produtoSif)
{
    QStringList s;
    s << QStringLiteral("SELECT /*PRG 6005*/ R.*,")
      << QStringLiteral("       CASE WHEN R.NOTA_INI = R.NOTA_FIM THEN TO_CHAR(R.NOTA_INI)")
      << QStringLiteral("            ELSE TO_CHAR(R.NOTA_INI) || ' a ' || TO_CHAR(R.NOTA_FIM) END NOTAS,")
      << QStringLiteral("       CASE WHEN R.CONSIGNATARIO_INI = R.CONSIGNATARIO_FIM THEN R.CONSIGNATARIO_INI ELSE 'DIVERSOS' END CONSIGNATARIO,")
      << QStringLiteral("       CASE WHEN R.DESTINO_INI = R.DESTINO_FIM THEN R.DESTINO_INI ELSE 'DIVERSOS' END DESTINO,")
      << QStringLiteral("       CASE WHEN R.ENDERECO_DESTINO_INI = R.ENDERECO_DESTINO_FIM THEN R.ENDERECO_DESTINO_INI")
      << QStringLiteral("            ELSE 'DIVERSOS' END ENDERECO_DESTINO,")
      << QStringLiteral("       CASE WHEN R.PRODUTO IS NULL THEN R.VOLUME1 ELSE R.VOLUME2 END NATUREZA_VOLUME")
      << QStringLiteral("  FROM (SELECT");
    // Joins product and SIF, so product 15 of a company with SIF 321 gives "15/321". The same
    // expression is repeated in the GROUP BY below; Oracle rejects the query if the two differ.
    if (produtoSif) s << QStringLiteral("               TO_CHAR(P.CODIGO_PRODUTO) || '/' || E.SIF CODIGO_PRODUTO_SIF,");
    s << QStringLiteral("               NVL(P.DESCRICAO_CERTIFICADO, I.DESCRICAO) DESCRICAO,")
      << QStringLiteral("               I.UNIDADE VOLUME1,")
      << QStringLiteral("               CE.DESCRICAO || ' - ' || E.UF PONTO_EMBARQUE,")
      << QStringLiteral("               CE.DESCRICAO CIDADE,")
      << QStringLiteral("               E.LOGRADOURO || ', ' || E.NUMERO_ENDERECO ENDERECO_ORIGEM,")
      << QStringLiteral("               E.RAZAO_SOCIAL REMETENTE,")
      << QStringLiteral("               NVL(MAX(N.MARCA), ' ') MARCA,")
      << QStringLiteral("               MIN(C.RAZAO_SOCIAL) CONSIGNATARIO_INI,")
      << QStringLiteral("               MAX(C.RAZAO_SOCIAL) CONSIGNATARIO_FIM,")
      << QStringLiteral("               E.ESTABELECIMENTO_ORIGEM,")
      << QStringLiteral("               E.RAZAO_SOCIAL EMBARCADOR,")
      << QStringLiteral("               MIN(CC.DESCRICAO || ' - ' || CC.UF) DESTINO_INI,")
      << QStringLiteral("               MAX(CC.DESCRICAO || ' - ' || CC.UF) DESTINO_FIM,")
      << QStringLiteral("               MIN(C.ENDERECO || ', ' || C.NUMERO) ENDERECO_DESTINO_INI,")
      << QStringLiteral("               MAX(C.ENDERECO || ', ' || C.NUMERO) ENDERECO_DESTINO_FIM,")
      << QStringLiteral("               MIN(MIN(N.NOTA_SAIDA)) OVER () NOTA_INI,")
      << QStringLiteral("               MAX(MAX(N.NOTA_SAIDA)) OVER () NOTA_FIM,")
      << QStringLiteral("               SUM(I.QUANTIDADE) QUANTIDADE,")
      << QStringLiteral("               SUM(I.PESO) PESO,");
    // Present only in the variant without CODIGO_PRODUTO_SIF, here and in the GROUP BY. Code that
    // wants the date must therefore cope with the column being absent, as
    // ImprimeTotaisGuiaTransitoE does.
    if (!produtoSif) s << QStringLiteral("               N.DATA_EMISSAO,");
    // The analytic functions run after the grouping and repeat their result on each row. Two
    // groups weighing 10 and 15 both carry PESO_TOTAL 25 and QUANTIDADE_TOTAL 2, which is the
    // number of groups and not the sum of QUANTIDADE. The outer join on PRODUTO keeps items
    // without a registered product, whose NATUREZA_VOLUME then falls back to the item's unit. An
    // invoice whose SITUACAO is not 'I' returns no rows, and montaDocumento reports it as having
    // no products.
    s << QStringLiteral("               COUNT(*) OVER () QUANTIDADE_TOTAL,")
      << QStringLiteral("               SUM(SUM(I.PESO)) OVER () PESO_TOTAL,")
      << QStringLiteral("               P.ESPECIE_VOLUME VOLUME2,")
      << QStringLiteral("               E.SIF,")
      << QStringLiteral("               P.CODIGO_PRODUTO PRODUTO,")
      << QStringLiteral("               N.NOTA_SAIDA")
      << QStringLiteral("          FROM NORVA_MAT.NOTA_SAIDA N, NORVA_FIN.CLIENTE C, NORVA_FIS.EMPRESA E,")
      << QStringLiteral("               NORVA_MAT.ITEM_NOTA_SERVICO I, NORVA_VEN.PRODUTO P, NORVA_FIN.CIDADE CE, NORVA_FIN.CIDADE CC")
      << QStringLiteral("         WHERE N.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA")
      << QStringLiteral("           AND N.SITUACAO = 'I'")
      << QStringLiteral("           AND C.CODIGO_CLIENTE = N.CODIGO_CLIENTE")
      << QStringLiteral("           AND E.CODIGO_EMPRESA = N.CODIGO_EMPRESA")
      << QStringLiteral("           AND I.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA")
      << QStringLiteral("           AND P.CODIGO_PRODUTO(+) = I.CODIGO_PRODUTO")
      << QStringLiteral("           AND CE.ID_CIDADE(+) = E.ID_CIDADE")
      << QStringLiteral("           AND CC.ID_CIDADE(+) = C.ID_CIDADE")
      << QStringLiteral("         GROUP BY ") + QString(produtoSif ? QStringLiteral("TO_CHAR(P.CODIGO_PRODUTO) || '/' || E.SIF, ") : QString()) +
             QStringLiteral("I.DESCRICAO, P.DESCRICAO_CERTIFICADO, I.UNIDADE, CE.DESCRICAO, E.UF, E.LOGRADOURO,")
      << QStringLiteral("                  E.NUMERO_ENDERECO, E.RAZAO_SOCIAL, E.ESTABELECIMENTO_ORIGEM, E.SIF, P.ESPECIE_VOLUME,")
      << QStringLiteral("                  P.CODIGO_PRODUTO, N.NOTA_SAIDA") + QString(produtoSif ? QString() : QStringLiteral(", N.DATA_EMISSAO")) +
             QStringLiteral(") R")
      << QStringLiteral(" ORDER BY R.DESCRICAO");
    return s;
}

// Turns the selection's current ID_NOTA_FISCAL into the three values the rest of the form works
// with: the internal sequence that filters the report, the number shown to the user and the
// company. Each early return leaves those fields as they were.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::leNota()
{
    if (!selecao_.Active() || selecao_.Eof()) return;
    // FindField rather than FieldByName, so a selection without this column ends the lookup
    // quietly.
    const data::Field* id = selecao_.FindField(QStringLiteral("ID_NOTA_FISCAL"));
    if (!id || id->IsNull()) return;
    data::Query nota(QStringLiteral("Data_Base"));
    // The left join keeps the fiscal note even when no NOTA_SAIDA row matches it; NVL then takes
    // the company from the fiscal note itself.
    nota.SQL.Add("SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA, NVL(NS.CODIGO_EMPRESA, NF.CODIGO_EMPRESA) CODIGO_EMPRESA");
    nota.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL NF");
    nota.SQL.Add("  LEFT JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = NF.SEQUENCIAL_NOTA_SAIDA");
    nota.SQL.Add(" WHERE NF.ID_NOTA_FISCAL = :ID");
    nota.ParamByName(QStringLiteral("ID")).SetAsFloat(id->AsFloat());
    nota.Open();
    if (nota.IsEmpty()) return;
    SequencialNotaSaida = nota.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).AsFloat();
    NotaSaida = nota.FieldByName(QStringLiteral("NOTA_SAIDA")).AsFloat();
    CodigoEmpresa = nota.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
}

// Reloads the defaults at each showing, which overwrites a series, degrees or copies typed before.
// It relies on CodigoEmpresa as set by leNota in the constructor.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::FormShow(QObject* Sender)
{
    TF_Print_Form::FormShow(Sender);
    for (data::Query* q : {&Q_Verifica_Imprime_Dados, &Q_Parametro_Impressao}) {
        // Closed before the parameter is bound, so showing the form again runs the query afresh
        // instead of keeping the earlier result.
        q->Close();
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(CodigoEmpresa);
        q->Open();
    }
    edSerie->SetText(Q_Parametro_Impressao.FieldByName(QStringLiteral("SERIE")).AsString());
    edGrau1->SetText(Q_Parametro_Impressao.FieldByName(QStringLiteral("GRAUS")).AsString());
    edVias->SetValue(Q_Parametro_Impressao.FieldByName(QStringLiteral("VIAS")).AsFloat());
    // Unless the company asks for the SIF, the box is emptied as well as hidden. The emptying
    // matters: montaDocumento takes any text in it ahead of the SIF in the report, and
    // estabelecimento prints it.
    if (Q_Parametro_Impressao.FieldByName(QStringLiteral("INFORMAR_NUMERO_SIF")).AsInteger() != 1) {
        EdtSif->clear();
        EdtSif->hide();
        LblSIF->hide();
    } else {
        EdtSif->show();
        LblSIF->show();
        data::Query sif(QStringLiteral("Data_Base"));
        sif.SQL.Add("SELECT SIF FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
        sif.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(U_NORVA::RetornaEmpresa().toDouble());
        sif.Open();
        EdtSif->SetText(sif.IsEmpty() ? QString() : sif.FieldByName(QStringLiteral("SIF")).AsString());
    }
    // The values are already in the controls, so this query can go. Q_Verifica_Imprime_Dados must
    // stay open, or comDados would answer false.
    Q_Parametro_Impressao.Close();
}

// Fills RDprint with the chosen document. It returns false when no type is chosen or no routine is
// found, and throws Abort, after telling the user, when the invoice has no items. The order
// matters: the data is opened first, then the page size is set, and only then does the routine
// write.
bool TF_Rel_Nota_Avulsa_Certificado_Inspecao::montaDocumento()
{
    const int tipo = rgTipoDocumento->ItemIndex();
    if (tipo != Guia && tipo != Certificado) {
        ui::MessageDlg(QStringLiteral("Informe o tipo de Documento para imprimir!"), ui::MsgDlgType::Information, ui::mbOK);
        return false;
    }
    const QString rotinaGuia = U_NORVA::RetornaConfiguracao(QStringLiteral("imprime_guia_transito")).toString().trimmed();
    // This routine gets the query variant with CODIGO_PRODUTO_SIF, which in exchange has no
    // DATA_EMISSAO. The text must be swapped before the parameter is bound and the query opened.
    if (rotinaGuia == QLatin1String("ex_impressao_guia_transito_g05")) Q_Relatorio.SQL.SetLines(Q_RelatorioProdutoSif.SQL.Lines());
    Q_Relatorio.Close();
    Q_Relatorio.ParamByName(QStringLiteral("NOTA_SAIDA")).SetAsFloat(SequencialNotaSaida);
    Q_Relatorio.Open();
    if (Q_Relatorio.IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Não há produtos para imprimir!"), ui::MsgDlgType::Error, ui::mbOK);
        throw data::Abort();
    }
    // Filled only when empty, so a text already present is kept.
    if (TextoPlanta.isEmpty()) TextoPlanta = campo("REMETENTE");
    if (TextoInspecao.isEmpty()) {
        // A typed SIF wins over the company's: with "321" in the box the text becomes "S.I.F.
        // 321". If both are blank, TextoInspecao stays empty rather than becoming a bare prefix.
        const QString sif = EdtSif->Text().trimmed().isEmpty() ? campo("SIF") : EdtSif->Text().trimmed();
        if (!sif.isEmpty()) TextoInspecao = QStringLiteral("S.I.F. ") + sif;
    }
    // The job opens here; what the routine wrote is the job.
    RDprint.Clear();
    if (tipo == Guia) {
        // These defaults must come before AplicaGeometriaGuia, which leaves the page untouched for
        // a routine it does not list.
        RDprint.Lines = 44;
        RDprint.Columns = 136;
        // The query behind the callback runs only if the geometry asks for it, and that is also
        // when layout_comestivel is updated. If it finds no products it throws Abort, and the
        // routine never starts.
        AplicaGeometriaGuia(rotinaGuia, RDprint, [this] { return layout_comestivel = VerificaProdutoComestivelNaoComestivel(); });
        RDprint.Title = QStringLiteral("Guia de Trânsito ") + inteiro(NotaSaida);
        return ExecutaImpressaoGuia();
    }
    AplicaGeometriaCertificado(U_NORVA::RetornaConfiguracao(QStringLiteral("imprime_certificado_inspecao")).toString(), RDprint);
    RDprint.Title = QStringLiteral("Certificado Sanitário ") + inteiro(NotaSaida);
    return ExecutaImpressaoCertificado();
}

bool TF_Rel_Nota_Avulsa_Certificado_Inspecao::ExecutaImpressaoGuia()
{
    return executaRotina(QStringLiteral("imprime_guia_transito"),
                         QStringLiteral("Não foi possível executar a impressão da(s) guia(s) de transito!"));
}

bool TF_Rel_Nota_Avulsa_Certificado_Inspecao::ExecutaImpressaoCertificado()
{
    return executaRotina(QStringLiteral("imprime_certificado_inspecao"),
                         QStringLiteral("Não foi possível executar a impressão do(s) certificado(s) sanitário!"));
}

// Finds the routine named in the given configuration column and runs it on this form. An empty
// name and an unknown one end the same way: the message is shown and false tells the caller that
// nothing was written.
bool TF_Rel_Nota_Avulsa_Certificado_Inspecao::executaRotina(const QString& coluna, const QString& mensagem)
{
    const QString nome = U_NORVA::RetornaConfiguracao(coluna).toString().trimmed();
    const RotinaImpressaoCertificado* r = nome.isEmpty() ? nullptr : ProcuraRotinaImpressao(nome);
    if (!r) {
        ui::MessageDlg(mensagem, ui::MsgDlgType::Error, ui::mbOK);
        return false;
    }
    (*r)(*this);
    return true;
}

// Serves both buttons: B_Visualiza previews, any other sender prints. Progress and failures are
// logged only when printing. Exceptions are logged and rethrown, so the code that called the
// handler still sees them.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_VisualizaClick(QObject* Sender)
{
    const bool visualiza = Sender == B_Visualiza;
    const QString documento =
        rgTipoDocumento->ItemIndex() == Guia ? QStringLiteral("Guia de trânsito") : QStringLiteral("Certificado sanitário");
    const QString nota = inteiro(NotaSaida);
    if (!visualiza && log_) log_(QStringLiteral("Imprimindo ") + documento.toLower() + QStringLiteral(" da nota ") + nota + " ...", ui::clBlack);
    try {
        // A routine that did not run leaves an empty job: nothing is shown or sent.
        if (!montaDocumento()) {
            // With no type chosen, documento falls back to the certificate's name, so the test on
            // ItemIndex keeps a document nobody selected out of this message.
            if (!visualiza && log_ && rgTipoDocumento->ItemIndex() >= 0)
                log_(documento + QStringLiteral(" da nota ") + nota + QStringLiteral(" não impresso."), ui::clRed);
            return;
        }
        // The preview leaves here, before the queue is resolved, so it needs no printer and never
        // reaches the "impresso" message at the end.
        if (visualiza) {
            std::unique_ptr<framework::TF_Preview> preview(ui::CreateForm<framework::TF_Preview>());
            preview->Execute(std::make_shared<const report::Document>(RDprint.ToDocument()));
            return;
        }
        // The system's default printer stands in when the caller named none. Qt returns an empty
        // name if there is no default either, and the error is raised before anything is sent.
        const QString fila = Impressora.isEmpty() ? QPrinterInfo::defaultPrinterName() : Impressora;
        if (fila.isEmpty()) throw report::ReportError(QStringLiteral("Nenhuma impressora definida para a impressão do certificado."));
        RDprint.SendToQueue(fila, 1, ProgramaImpressao);
    } catch (const data::Abort&) {
        // Abort means the user has already seen a message, so the log line gives no reason. This
        // handler has to stay ahead of the general one, which appends the exception's text.
        if (!visualiza && log_) log_(documento + QStringLiteral(" da nota ") + nota + QStringLiteral(" não impresso."), ui::clRed);
        throw;
    } catch (const std::exception& e) {
        if (!visualiza && log_)
            log_(documento + QStringLiteral(" da nota ") + nota + QStringLiteral(" não impresso: ") + QString::fromUtf8(e.what()), ui::clRed);
        throw;
    }
    if (log_) log_(documento + QStringLiteral(" da nota ") + nota + QStringLiteral(" impresso."), ui::clGreen);
}

// ---- building blocks of the routines ----

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaDiversos()
{
    // The last consignee and destination are refreshed on each call, but the decision below is
    // taken once and kept while ChecouDiversos is true. Consignatario_Ini and Destino_Ini must be
    // set before that first deciding call. Both pairs have to differ: a second consignee in the
    // same destination leaves ImprimeDiversos false.
    Consignatario_Fim = campo("CONSIGNATARIO");
    Destino_Fim = campo("DESTINO");
    if (ChecouDiversos) return;
    ImprimeDiversos = Consignatario_Ini != Consignatario_Fim && Destino_Ini != Destino_Fim;
    ChecouDiversos = true;
}

// Reads COMESTIVEL from the invoice's products, with null counted as 0. The inner join skips items
// without a registered product, which the report query keeps, so an invoice made only of such
// items passes the check in montaDocumento and still ends here with the message and Abort.
int TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaProdutoComestivelNaoComestivel()
{
    // The invoice number alone repeats across companies: the company keeps it to this invoice.
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT /*PRG#8939*/ DISTINCT NVL(PROD.COMESTIVEL,0) COMESTIVEL");
    q.SQL.Add("  FROM NORVA_MAT.NOTA_SAIDA NOTA, NORVA_MAT.ITEM_NOTA_SERVICO ITEM, NORVA_VEN.PRODUTO PROD");
    q.SQL.Add(" WHERE ITEM.SEQUENCIAL_NOTA_SAIDA = NOTA.SEQUENCIAL_NOTA_SAIDA");
    q.SQL.Add("   AND PROD.CODIGO_PRODUTO = ITEM.CODIGO_PRODUTO");
    q.SQL.Add("   AND NOTA.NOTA_SAIDA = :NOTA_SAIDA");
    q.SQL.Add("   AND NOTA.CODIGO_EMPRESA = :CODIGO_EMPRESA");
    q.ParamByName(QStringLiteral("NOTA_SAIDA")).SetAsFloat(NotaSaida);
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(CodigoEmpresa);
    q.Open();
    if (q.IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Não há produtos para imprimir!"), ui::MsgDlgType::Error, ui::mbOK);
        throw data::Abort();
    }
    return q.FieldByName(QStringLiteral("COMESTIVEL")).AsInteger();
}

// Swaps each line break character for one space, so the length and the columns after it do not
// move: "AB\r\nCD" becomes "AB", two spaces, "CD". Only as many characters as the trimmed text has
// are scanned, so "AB\r\n" comes back with its ending intact.
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::RemoveChar(const QString& Line)
{
    QString s = Line;
    const qsizetype n = std::min(Line.trimmed().size(), s.size());
    for (qsizetype i = 0; i < n; ++i)
        if (s[i] == QLatin1Char('\r') || s[i] == QLatin1Char('\n')) s[i] = QLatin1Char(' ');
    return s;
}

// Chooses between the two sets of positions in the totals blocks. The comparison is exact, with no
// trimming or change of case. The configuration is asked on each call, so those blocks keep the
// answer in a local.
bool TF_Rel_Nota_Avulsa_Certificado_Inspecao::metodoC() const
{
    return U_NORVA::RetornaConfiguracao(QStringLiteral("calculo_faturamento")).toString() == QLatin1String("METODO_C");
}

// Answers false until FormShow has opened the query, and also when the company has no parameter
// row.
bool TF_Rel_Nota_Avulsa_Certificado_Inspecao::comDados() const
{
    return Q_Verifica_Imprime_Dados.Active() && !Q_Verifica_Imprime_Dados.IsEmpty() &&
           Q_Verifica_Imprime_Dados.FieldByName(QStringLiteral("IMPRIME_DADOS_CERTIFICADO")).AsInteger() == 1;
}

// Reads the current row of Q_Relatorio, so the result depends on where the routine has left the
// cursor. A closed query or an absent column gives an empty string instead of an error, which
// means a misspelt name just prints blank.
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::campo(const char* nome) const
{
    const data::Field* f = Q_Relatorio.Active() ? Q_Relatorio.FindField(QString::fromLatin1(nome)) : nullptr;
    return f ? f->AsString() : QString();
}

// The document-server manager's selection carries the manager's city and company; the
// in-process one does not, and the invoice's own company stands in.
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::cidadeGerenciador() const
{
    // The absence of the column, or of a current row, triggers the fallback. A CIDADE that is
    // present but blank is printed blank.
    const data::Field* f = selecao_.Active() && !selecao_.Eof() ? selecao_.FindField(QStringLiteral("CIDADE")) : nullptr;
    return f ? f->AsString() : campo("CIDADE");
}

QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::empresaGerenciador() const
{
    const data::Field* f = selecao_.Active() && !selecao_.Eof() ? selecao_.FindField(QStringLiteral("NOME_EMPRESA")) : nullptr;
    return f ? f->AsString() : campo("REMETENTE");
}

// Col is added to each column, so changing it shifts the whole layout sideways while the positions
// in the totals blocks stay as written. It does not affect the line.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::escreve(int l, int c, const QString& texto, bool normal)
{
    RDprint.Write(l, c + Col, texto, normal ? report::TextStyle::Normal : report::TextStyle::Condensed);
}

QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::notas() const { return campo("NOTAS"); }
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::serie() const { return edSerie->Text(); }
// Prints Total_Peso as it stands at the call, with three decimals: 1234.5 is formatted as
// "1.234,500". The total must be complete before a totals block runs.
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::peso() const { return Rotinas::CompletaEspacos(numero(Total_Peso, 3), 15); }
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::quantidade() const
{
    return Rotinas::CompletaEspacos(numero(Total_Quantidade, 2), 10);
}
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::graus() const { return edGrau1->Text() + QLatin1Char(' ') + edGrau2->Text(); }
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::estabelecimento() const
{
    return campo("ESTABELECIMENTO_ORIGEM") + QStringLiteral("- S.I.F ") + EdtSif->Text();
}
// Takes the first consignee kept on the form, whereas destino reads the current row. Both depend
// on ImprimeDiversos, so VerificaDiversos has to run before either is used.
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::consignatario() const
{
    return ImprimeDiversos ? QStringLiteral("DIVERSOS") : Consignatario_Ini;
}
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::destino() const
{
    return ImprimeDiversos ? QStringLiteral("DIVERSOS") : campo("DESTINO");
}
// comDados decides the prefix here and, in several totals blocks, also the position this text is
// written at. The two must stay in step.
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::transporte() const
{
    return comDados() ? QStringLiteral("Rodoviário - ") + edMeioTransporte->Text() : edMeioTransporte->Text();
}
// "07:30" becomes "07:30:00". Text that is not a valid time, such as an unfilled mask or "25:00",
// prints as "00:00:00".
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::horaLacre() const
{
    const QTime t = QTime::fromString(VelmarDateTimeEdit3->Text().trimmed(), QStringLiteral("hh:mm"));
    return (t.isValid() ? t : QTime(0, 0)).toString(QStringLiteral("hh:mm:ss"));
}
// Pads to two digits: 3 gives "03" and 12 stays "12". Larger numbers are not cut.
QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::vias() const
{
    return QStringLiteral("%1").arg(qRound64(edVias->Value()), 2, 10, QLatin1Char('0'));
}

// Writes day, month name and year at separate columns, in normal rather than condensed style. A
// cidade of 0 means the layout has no room for the city, and the line then starts at the day. The
// date must be valid, since an invalid QDate has month 0 and empty text.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::linhaData(int l, int cidade, int dia, int mes, int ano, const QDate& data)
{
    if (cidade > 0) escreve(l, cidade, Rotinas::CompletaEspacos(campo("CIDADE"), 24) + QLatin1Char(','), true);
    escreve(l, dia, data.toString(QStringLiteral("dd")), true);
    escreve(l, mes, U_NORVA::NomeMes(data.month()), true);
    escreve(l, ano, data.toString(QStringLiteral("yyyy")), true);
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitario()
{
    // c picks one of two column sets and d adds the company's data. Either can be true without the
    // other, so a moved field has to be checked in all four combinations.
    const bool c = metodoC();
    const bool d = comDados();
    escreve(23, c ? 24 : 32, notas());
    escreve(23, c ? 44 : 60, serie());
    escreve(23, c ? 66 : 76, peso());
    escreve(23, c ? 87 : 97, quantidade());
    escreve(23, c ? 103 : 113, graus());
    if (c) {
        escreve(26, 31, campo("PONTO_EMBARQUE"));
        escreve(26, 95, campo("REMETENTE"));
        escreve(28, 97, campo("EMBARCADOR"));
    }
    if (d) {
        escreve(26, 37, cidadeGerenciador());
        escreve(26, 103, empresaGerenciador());
    }
    escreve(27, c ? 25 : 33, TextoPlanta);
    if (ImprimeDiversos) escreve(27, c ? 89 : 103, consignatario());
    else if (c) escreve(27, 99, consignatario());
    else escreve(26, 95, consignatario());
    if (d) {
        escreve(28, 47, TextoInspecao);
        escreve(28, 103, empresaGerenciador());
        escreve(29, 39, transporte());
    } else {
        escreve(29, c ? 28 : 35, transporte());
    }
    // Only a single destination under METODO_C starts at column 92; "DIVERSOS" is placed at 96 in
    // both column sets.
    escreve(29, ImprimeDiversos ? 96 : (c ? 92 : 96), destino());
    escreve(30, c ? 38 : 47, horaLacre());
    escreve(30, c ? 89 : 100, edNumeroLacre->Text());
    escreve(31, c ? 79 : 87, vias());
    if (c) linhaData(34, 0, 87, 97, 122, QDate::currentDate());
    else linhaData(34, 0, 94, 106, 135, QDate::currentDate());
}

// Layout B: the certificate's and the guide's are the same form.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitarioB()
{
    // One set of positions, whatever metodoC says. Weight and quantity are not written here, so a
    // routine using this block has to print them itself if its form needs them.
    escreve(38, 25, notas());
    escreve(38, 83, serie());
    escreve(38, 135, graus());
    escreve(41, 34, campo("PONTO_EMBARQUE"));
    escreve(41, 101, campo("REMETENTE"));
    escreve(42, 103, consignatario());
    if (comDados()) {
        escreve(43, 41, TextoInspecao);
        escreve(43, 41, empresaGerenciador());
    } else {
        escreve(43, 41, estabelecimento());
    }
    escreve(43, 100, campo("EMBARCADOR"));
    escreve(44, 33, transporte());
    escreve(44, 98, destino());
    escreve(45, 48, horaLacre());
    escreve(46, 30, edNumeroLacre->Text());
    escreve(47, 99, vias());
    linhaData(51, 68, 114, 125, 151, QDate::currentDate());
}

// A position changed in the certificate's block moves the guide's too.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoB() { ImprimeTotaisCertificadoSanitarioB(); }

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoC()
{
    // Under METODO_C the lower part sits higher on the page: plant, consignee, destination, seal,
    // copies and date move up two lines (25 instead of 27 for the plant, 32 instead of 34 for the
    // date), but the transport moves only one, from 28 to 27.
    const bool c = metodoC();
    const bool d = comDados();
    escreve(23, c ? 25 : 32, notas());
    escreve(23, c ? 55 : 60, serie());
    escreve(23, c ? 71 : 76, peso());
    escreve(23, c ? 92 : 97, quantidade());
    escreve(23, c ? 107 : 113, graus());
    if (c) {
        escreve(24, 31, campo("PONTO_EMBARQUE"));
        escreve(24, 95, campo("REMETENTE"));
        escreve(26, 97, campo("EMBARCADOR"));
        escreve(26, 41, estabelecimento());
    }
    if (d) {
        escreve(26, 37, cidadeGerenciador());
        escreve(26, 103, empresaGerenciador());
        escreve(28, 47, TextoInspecao);
        escreve(28, 103, empresaGerenciador());
        // With company data the transport is printed here, which is why the two branches below
        // write it only when d is false. Without those tests it would appear twice.
        escreve(29, 39, transporte());
    }
    if (c) {
        escreve(25, 28, TextoPlanta);
        escreve(25, 98, consignatario());
        if (!d) escreve(27, 30, transporte());
        escreve(27, 92, destino());
        escreve(28, 40, horaLacre());
        escreve(28, 96, edNumeroLacre->Text());
        escreve(29, 80, vias());
        linhaData(32, 25, 77, 95, 126, QDate::currentDate());
    } else {
        escreve(27, 33, TextoPlanta);
        escreve(27, 103, consignatario());
        if (!d) escreve(28, 35, transporte());
        if (ImprimeDiversos) escreve(27, 92, destino());
        else escreve(29, 96, destino());
        escreve(30, 47, horaLacre());
        escreve(30, 100, edNumeroLacre->Text());
        escreve(31, 87, vias());
        linhaData(34, 0, 94, 106, 135, QDate::currentDate());
    }
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoD()
{
    const bool c = metodoC();
    const bool d = comDados();
    if (c) {
        escreve(24, 25, notas());
        escreve(24, 55, serie());
        escreve(24, 71, peso());
        escreve(24, 92, quantidade());
        escreve(24, 107, graus());
        escreve(26, 26, campo("PONTO_EMBARQUE"));
        escreve(26, 87, campo("REMETENTE"));
        // Cut to 35 characters, so a long name starting at column 87 ends at 121.
        escreve(28, 87, campo("EMBARCADOR").left(35));
        escreve(28, 27, estabelecimento());
    } else {
        escreve(24, 25, notas());
        escreve(24, 28, serie());
        escreve(24, 92, peso());
        escreve(24, 92, quantidade());
        escreve(24, 107, graus());
    }
    if (d) {
        escreve(28, 37, cidadeGerenciador());
        escreve(28, 103, empresaGerenciador().left(35));
    }
    escreve(27, 26, TextoPlanta);
    escreve(27, ImprimeDiversos ? 90 : 87, consignatario());
    escreve(29, 26, transporte());
    escreve(29, 87, destino());
    escreve(30, c ? 30 : 50, horaLacre());
    escreve(30, 87, edNumeroLacre->Text());
    escreve(31, c ? 56 : 60, vias());
    // The city is printed only under METODO_C; the other layout passes 0 and leaves it out.
    if (c) linhaData(34, 23, 70, 93, 117, QDate::currentDate());
    else linhaData(34, 0, 75, 95, 120, QDate::currentDate());
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoE()
{
    const bool d = comDados();
    escreve(24, 25, notas());
    escreve(24, 55, serie());
    escreve(24, 71, peso());
    escreve(24, 89, quantidade());
    escreve(24, 107, graus());
    escreve(27, 28, campo("PONTO_EMBARQUE"));
    escreve(27, 88, campo("REMETENTE"));
    escreve(29, 90, campo("EMBARCADOR"));
    // An origin typed by the user replaces the company's establishment and SIF. Trimming serves
    // only the test, so a box holding just spaces counts as empty, while a real entry is printed
    // as typed.
    const QString origem = edtEstabelecimentoOrigem->Text().trimmed();
    escreve(29, 36, origem.isEmpty() ? estabelecimento() : edtEstabelecimentoOrigem->Text());
    escreve(28, 26, TextoPlanta + QLatin1Char(' ') + TextoInspecao);
    escreve(28, 90, consignatario());
    if (d) {
        escreve(29, 37, cidadeGerenciador());
        escreve(29, 47, TextoInspecao);
        // The company is printed once where the form names it twice.
        escreve(29, 103, empresaGerenciador());
    }
    // With company data the transport starts at column 39 instead of 27.
    escreve(30, d ? 39 : 27, transporte());
    escreve(30, 87, destino());
    escreve(31, 38, horaLacre());
    escreve(31, 89, edNumeroLacre->Text());
    escreve(32, 78, vias());
    // This layout prints the invoice's issue date, where the other totals blocks print today's.
    // Today's date is still used if the query is closed, the value is null or the column is
    // absent, as in the CODIGO_PRODUTO_SIF variant. FindField is needed for that last case.
    const data::Field* emissao = Q_Relatorio.Active() ? Q_Relatorio.FindField(QStringLiteral("DATA_EMISSAO")) : nullptr;
    linhaData(35, 28, 73, 96, 121, emissao && !emissao->IsNull() ? emissao->AsDate() : QDate::currentDate());
}

}  // namespace printing
