// The conference report of CT-e that are not authorised: one page per CT-e with its issuer,
// parties and values, "Documento para Conferência" and no fiscal value. The manual CT-e have
// a report of their own over the same query.

#include "U_eDoc_Gerenciador.h"

#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"
#include "platform/report/Report.h"

namespace edoc_manager {

namespace report = platform::report;

// Builds and previews the conference copy of the CT-e whose ids were put in a list table
// beforehand. previewDacteConferencia builds a report on first use and keeps it, then reopens
// Q_DacteConferencia for the wanted list and shows the result with the action buttons off. The
// manual CT-e have one report and the others a second, but both read the same query, so its rows
// belong to whichever preview ran last. Each printed CT-e raises paginaDacteConferencia, fills the
// logo if it is still empty and reopens the queries of the lists below it.
std::unique_ptr<report::Report> TF_eDoc_Gerenciador::montaDacteConferencia(report::Picture*& logo)
{
    // Both reports share this query, so its text is added just once. Without the test, building
    // the second report would append the whole SELECT to the first.
    if (Q_DacteConferencia.SQL.Text().isEmpty()) {
        Q_DacteConferencia.DatabaseName = QStringLiteral("Data_Base");
        Q_DacteConferencia.SQL.Add("SELECT C.ID_CTE, C.NUMERO_DOCUMENTO, C.SERIE, C.DATA_EMISSAO, C.SITUACAO,");
        Q_DacteConferencia.SQL.Add("       SUBSTR(NORVA_NFE.DESCRICAO_SITUACAO(C.SITUACAO, 'NF'), 1, 100) SITUACAO_CTE,");
        // This DECODE has no default: a TIPO_CTE outside 0 to 3 gives null and the type prints
        // blank.
        Q_DacteConferencia.SQL.Add("       DECODE(C.TIPO_CTE, 0, 'Normal', 1, 'Complemento de Valores', 2, 'Anulação de Valores',");
        Q_DacteConferencia.SQL.Add("              3, 'Substitutivo') TIPO, E.RAZAO_SOCIAL EMITENTE, C.CPF_CNPJ_EMITENTE,");
        Q_DacteConferencia.SQL.Add("       C.REMETENTE_RAZAO_SOCIAL, C.EXPEDIDOR_RAZAO_SOCIAL, C.RECEBEDOR_RAZAO_SOCIAL,");
        Q_DacteConferencia.SQL.Add("       C.DESTINATARIO_RAZAO_SOCIAL, NVL(C.TOMADOR_RAZAO_SOCIAL, C.NOME_TOMADOR) TOMADOR,");
        Q_DacteConferencia.SQL.Add("       C.VALOR_PRESTACAO_SERVICO_TOTAL VALOR_PREST_SERVICO_TOTAL, C.VALOR_TOTAL_CARGA,");
        Q_DacteConferencia.SQL.Add("       C.OBSERVACOES_GERAIS,");
        Q_DacteConferencia.SQL.Add("       D.ICMS_BASE_CALCULO, D.ICMS_ALIQUOTA, D.ICMS_ALIQUOTA_REDUCAO, D.ICMS_VALOR,");
        Q_DacteConferencia.SQL.Add("       D.CTESUB_VALOR_DOCUMENTO, D.VALOR_PRESTACAO_SERV_RECEBER");
        Q_DacteConferencia.SQL.Add("  FROM NORVA_FIS.CTE C");
        Q_DacteConferencia.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA");
        // Left join, so a CT-e with no CTE_DADOS row still gets its page, with the ICMS figures
        // empty.
        Q_DacteConferencia.SQL.Add("  LEFT JOIN NORVA_FIS.CTE_DADOS D ON D.ID_CTE = C.ID_CTE");
        Q_DacteConferencia.SQL.Add(" WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI");
        // manual = 1 reads the ids stored under key 25, other values those under key 5. previewCTe
        // fills both keys and must use the same numbers.
        Q_DacteConferencia.SQL.Add("                     WHERE CI.CHAVE = CASE WHEN :manual = 1 THEN 25 ELSE 5 END)");
        Q_DacteConferencia.SQL.Add(" ORDER BY C.NUMERO_DOCUMENTO, C.ID_CTE");
    }

    auto r = std::make_unique<report::Report>();
    r->Title = QStringLiteral("Conferência de CT-e");
    r->SetDataSet(&Q_DacteConferencia);
    r->PrintIfEmpty = false;
    report::ReportFont titulo, rotulo, valor;
    titulo.pointSize = 16;
    titulo.bold = true;
    rotulo.pointSize = 6.5;
    rotulo.bold = true;
    valor.pointSize = 9;

    auto& b = r->Detail();
    b.Height = 120;
    // Sets the caller's pointer to the picture inside the new report, so it is valid only while
    // that report lives.
    logo = &b.AddPicture({0, 0, 30, 18});
    const char* const titulos[] = {"Documento", "para", "Conferência"};
    for (int i = 0; i < 3; ++i) {
        // Three boxes of 40 side by side: i = 0, 1, 2 give x = 35, 75, 115 and end at 155, clear
        // of the page number at 160.
        report::Label& l = b.AddLabel({35.0 + 40 * i, 0, 40, 9}, QString::fromUtf8(titulos[i]));
        l.Font = titulo;
        l.Alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    }
    b.AddLabel({35, 10, 120, 5}, QStringLiteral("DACTE - SEM VALOR FISCAL")).Alignment = Qt::AlignHCenter;
    // "1/" and the count of CT-e printed so far, which the preview restarts.
    auto& pagina = b.AddCalcText({160, 0, 30, 5}, [this](const report::PrintContext&) {
        return QStringLiteral("1/") + QString::number(paginaDacteConferencia);
    });
    pagina.Name = QStringLiteral("ppLabelPagina");
    pagina.Alignment = Qt::AlignRight | Qt::AlignTop;
    // `campo` must match a column name or alias of the SELECT above, as TOMADOR and
    // VALOR_PREST_SERVICO_TOTAL do.
    const struct {
        double x, y, w;
        const char *titulo, *campo, *formato;
    } campos[] = {{0, 20, 120, "EMITENTE", "EMITENTE", ""},
                  {125, 20, 65, "CNPJ / CPF", "CPF_CNPJ_EMITENTE", ""},
                  {0, 30, 30, "NÚMERO", "NUMERO_DOCUMENTO", "0"},
                  {32, 30, 20, "SÉRIE", "SERIE", ""},
                  {55, 30, 35, "EMISSÃO", "DATA_EMISSAO", "dd/mm/yyyy"},
                  {92, 30, 50, "SITUAÇÃO", "SITUACAO_CTE", ""},
                  {145, 30, 45, "TIPO DO CT-E", "TIPO", ""},
                  {0, 40, 95, "REMETENTE", "REMETENTE_RAZAO_SOCIAL", ""},
                  {95, 40, 95, "DESTINATÁRIO", "DESTINATARIO_RAZAO_SOCIAL", ""},
                  {0, 50, 95, "EXPEDIDOR", "EXPEDIDOR_RAZAO_SOCIAL", ""},
                  {95, 50, 95, "RECEBEDOR", "RECEBEDOR_RAZAO_SOCIAL", ""},
                  {0, 60, 120, "TOMADOR DO SERVIÇO", "TOMADOR", ""},
                  {0, 70, 60, "VALOR TOTAL DA CARGA", "VALOR_TOTAL_CARGA", "#,0.00"},
                  {65, 70, 60, "VALOR TOTAL DA PRESTAÇÃO", "VALOR_PREST_SERVICO_TOTAL", "#,0.00"}};
    for (const auto& c : campos) {
        b.AddLabel({c.x, c.y, c.w, 4}, QString::fromUtf8(c.titulo)).Font = rotulo;
        // The value sits right under its caption: a row at y = 30 has the caption from 30 to 34,
        // the value from 34 to 39, and the next row starts at 40.
        report::DataText& t = b.AddDataText({c.x, c.y + 4, c.w, 5}, QString::fromLatin1(c.campo));
        t.Font = valor;
        t.DisplayFormat = QString::fromLatin1(c.formato);
    }
    b.AddLabel({0, 80, 190, 4}, QStringLiteral("OBSERVAÇÕES")).Font = rotulo;
    b.AddMemo({0, 84, 190, 30}, QStringLiteral("OBSERVACOES_GERAIS")).Font = valor;
    b.AddLine({0, 119}, {190, 119});
    // The lambda copies the pointer held by `logo` at this moment, so each report fills its own
    // picture. If loading throws, Image stays null and the next CT-e tries again.
    b.BeforePrint = [this, logo](report::Band&, bool&) {
        ++paginaDacteConferencia;
        // The company logo, loaded once per report; a missing logo leaves the box empty.
        if (logo->Visible && logo->Image.isNull()) {
            try {
                logo->Image = U_NORVA::RetornaLogotipoEmpresa();
            } catch (const std::exception&) {
            }
        }
    };
    // Must come after BeforePrint is assigned, because it wraps that handler in its own. Assigning
    // it later would drop the wrapper, and the lists would no longer follow the CT-e.
    adicionarBandasDacteConferencia(*r);
    return r;
}

void TF_eDoc_Gerenciador::previewDacteConferencia(int manual)
{
    std::unique_ptr<report::Report>& relatorio = manual == 1 ? ppRCT : DacteConferencia;
    // Built before the query opens, since the build gives Q_DacteConferencia its SQL, with the
    // :manual parameter, and its AfterOpen handler.
    if (!relatorio) relatorio = montaDacteConferencia(manual == 1 ? ppImage4 : ppImage2Dacte);
    Q_DacteConferencia.Close();
    Q_DacteConferencia.ParamByName(QStringLiteral("manual")).SetAsInteger(manual);
    Q_DacteConferencia.Open();
    if (Q_DacteConferencia.IsEmpty()) return;
    paginaDacteConferencia = 0;
    habilitarBotoes(false, false);
    try {
        framework::VisualizaRelatorio(*relatorio);
    } catch (...) {
        // The buttons come back on before the exception goes on to the caller.
        habilitarBotoes(true, false);
        throw;
    }
    habilitarBotoes(true, false);
}

}  // namespace edoc_manager
