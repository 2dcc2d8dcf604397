/*
 * Turns a document number into a complete TX2 text: lines of field=value between an opening
 * incluir line and a closing salvar line. The access key comes first, since its digits go into the
 * identifier, its last digit into cDV_16, and its parts must agree with the fields written out in
 * the templates. The document's own block is followed by its child groups, each with its own pair
 * of lines. The same arguments give the same text, with no clock or random value involved.
 */
#pragma once
// Hand-written CT-e TX2 texts, the way the manager writes them, for the tests and the
// benchmark.

#include "platform/fiscal/LeiauteNFe.h"

#include <QString>

namespace ctes_tx2 {

// The access key of a road CT-e of the test company (CNPJ 11222333000181, MG, December 2026);
// of its CT-e OS with modelo 67.
inline QString chave(int numero, int cCT = 47182093, int serie = 1, int modelo = 57)
{
    // The parts add up to 43 digits: 20 fixed ones, then 2 for the model, 3 for the series, 9 for
    // the number, a fixed 1 and 8 for cCT. Number 7 with the defaults gives 57, 001, 000000007, 1
    // and 47182093 after the prefix. The widths are minimums: a longer number is not cut and would
    // make the key too long.
    const QString base = QStringLiteral("31261211222333000181%1%2%3%4%5")
                             .arg(modelo, 2, 10, QLatin1Char('0'))
                             .arg(serie, 3, 10, QLatin1Char('0'))
                             .arg(numero, 9, 10, QLatin1Char('0'))
                             .arg(QStringLiteral("1"))
                             .arg(cCT, 8, 10, QLatin1Char('0'));
    // The check digit is computed over the 43 digits and becomes the 44th.
    return base + QString::number(platform::fiscal::DigitoChaveAcesso(base));
}

// A road CT-e 4.00 with `documentos` carried NF-e, a cargo, a component and a vehicle and driver
// as observations. `id` is the text of id_3 ("CTe" alone: built by the engine).
inline QString rodoviario(int numero, int documentos = 1, const QString& id = {})
{
    // Model 57, series 1 and cCT 47182093 are written here as text and are also the defaults of
    // chave, so a change to one side needs the other. %2 stands in two places, nCT_12 and
    // nfat_637, and one arg call fills both. The tax amounts agree as well: 12% of 1500.00 is
    // 180.00.
    QString t = QStringLiteral(
                    "Formato=tx2\nincluirCTe\nversao_2=4.00\nid_3=%1\ncUF_5=31\ncCT_6=47182093\nCFOP_7=6353\n"
                    "natOp_8=PRESTACAO DE SERVICO DE TRANSPORTE\nmod_10=57\nserie_11=1\nnCT_12=%2\n"
                    "dhEmi_13=2026-12-01T10:00:00-03:00\ntpImp_14=1\ntpEmis_15=1\ncDV_16=%3\ntpAmb_17=2\ntpCTE_18=0\n"
                    "procEmi_19=0\nverProc_20=NORVA 1.0\ncMunEnv_672=3106200\nxMunEnv_673=BELO HORIZONTE\nUFEnv_674=MG\n"
                    "modal_25=01\ntpServ_26=0\ncMunIni_27=3106200\nxMunIni_28=BELO HORIZONTE\nUFini_29=MG\n"
                    "cMunFim_30=3550308\nxMunFim_31=SAO PAULO\nUFFim_32=SP\nretira_33=1\nindIEToma_1406=1\ntoma_36=0\n"
                    "xObs_87=CARGA PALETIZADA\ncnpj_95=11222333000181\nie_96=0623079040081\nxNome_97=TRANSPORTES TESTE LTDA\n"
                    "xLgr_100=RUA DA BAHIA\nnro_101=100\nxBairro_103=CENTRO\ncMun_104=3106200\nxMun_105=BELO HORIZONTE\n"
                    "cep_106=30160011\nuf_107=MG\nfone_110=3133334444\nCRT_1573=3\ncnpj_112=33444555000172\n"
                    "ie_114=0012345670012\nxNome_115=REMETENTE DE TESTE SA\nxLgr_119=AV AMAZONAS\nnro_120=2000\n"
                    "xBairro_122=PRADO\ncMun_123=3106200\nxMun_124=BELO HORIZONTE\ncep_125=30411000\nuf_126=MG\n"
                    "cPais_127=1058\nxPais_128=BRASIL\ncnpj_199=44555666000133\nie_201=111222333444\n"
                    "xNome_202=DESTINATARIO DE TESTE LTDA\nxLgr_206=RUA AUGUSTA\nnro_207=500\nxBairro_209=CONSOLACAO\n"
                    "cMun_210=3550308\nxMun_211=SAO PAULO\ncep_212=01305000\nuf_213=SP\ncPais_214=1058\nxPais_215=BRASIL\n"
                    "vTPrest_228=1500.00\nvRec_229=1500.00\ncst_609=00\nvBC_610=1500.00\npICMS_611=12.00\nvICMS_612=180.00\n"
                    "vCarga_671=85000.00\nproPred_271=CARNE BOVINA\nversaoModal_636=4.00\nnfat_637=%2\nvOrig_638=1500.00\n"
                    "vLiq_640=1500.00\nrntrc_305=12345678\nCNPJ_471=11222333000181\nxContato_472=SUPORTE\n"
                    "email_473=suporte@exemplo.com.br\nfone_474=3133334444\nsalvarCTe\n")
                    .arg(id.isNull() ? QStringLiteral("CTe") + chave(numero) : id)
                    .arg(numero)
                    .arg(id.isNull() ? chave(numero).right(1) : QString());
    // With an id from the caller there is no check digit to give, so %3 was filled with nothing.
    // The line is removed whole, so that the field is absent and not present but empty. The test
    // is for a null string: an empty one that is not null counts as given.
    if (!id.isNull()) t.remove(QStringLiteral("cDV_16=\n"));
    QString filhos;
    // Zero documents gives no group at all, and the text is still complete.
    for (int i = 0; i < documentos; ++i) {
        // Each carried document gets a key of its own, as its number is 700 + i: 000000700 for the
        // first, 000000701 for the second. The key uses the sender's CNPJ, 33444555000172, with
        // model 55 and series 001. The 25 leading digits, these 9 and the 9 at the end make the 43
        // that the check digit needs.
        const QString base = QStringLiteral("3126123344455500017255001") + QStringLiteral("%1").arg(700 + i, 9, 10, QLatin1Char('0')) +
                             QStringLiteral("100000001");
        filhos += QStringLiteral("incluirInfNFe\nchave_156=%1\nsalvarInfNFe\n")
                      .arg(base + QString::number(platform::fiscal::DigitoChaveAcesso(base)));
    }
    // The single component equals the total of the service, 1500.00, so a change to vTPrest_228
    // has to be made here too.
    filhos += QStringLiteral(
        "incluirComp\nxNome_231=FRETE PESO\nvComp_232=1500.00\nsalvarComp\n"
        "incluirinfQ\ncUnid_274=01\ntpMed_275=PESO BRUTO\nqCarga_276=12000.0000\nsalvarinfQ\n"
        "incluirObsCont\nxCampo_89=PLACA\nxTexto_90=ABC1D23\nsalvarObsCont\n"
        "incluirObsCont\nxCampo_89=MOTORISTA\nxTexto_90=JOSE DA SILVA\nsalvarObsCont\n");
    // The groups follow the document's own block, as the manager writes them.
    return t + filhos;
}

// A CT-e OS 4.00 (model 67) of a chartered bus trip, its taker a party of its own, with the
// parties of a cargo the CT-e's queries also write, its insurance and a component.
inline QString servico(int numero)
{
    // The model passed here must match mod_10=67 in the text, just as the series and cCT match
    // theirs. The key is kept because it is used twice: whole in id_3 and by its last digit in
    // cDV_16.
    const QString k = chave(numero, 47182093, 1, 67);
    // %4 is the key of the document numbered one below, so servico(5) refers to number 4 of the
    // same model and series. The amounts belong together: 12% of 640.00 is 76.80, and the one
    // component carries the full 640.00. The taker has its own fields after toma_38=4, where the
    // road text only writes toma_36=0.
    return QStringLiteral(
               "Formato=tx2\nincluirCTe\nversao_2=4.00\nid_3=CTe%1\ncUF_5=31\ncCT_6=47182093\nCFOP_7=6357\n"
               "natOp_8=PRESTACAO DE SERVICO DE TRANSPORTE DE PASSAGEIROS\nmod_10=67\nserie_11=1\nnCT_12=%2\n"
               "dhEmi_13=2026-12-01T10:00:00-03:00\ntpImp_14=1\ntpEmis_15=1\ncDV_16=%3\ntpAmb_17=2\ntpCTE_18=0\n"
               "procEmi_19=0\nverProc_20=NORVA 1.0\ncMunEnv_672=3106200\nxMunEnv_673=BELO HORIZONTE\nUFEnv_674=MG\n"
               "modal_25=01\ntpServ_26=6\ncMunIni_27=3106200\nxMunIni_28=BELO HORIZONTE\nUFini_29=MG\n"
               "cMunFim_30=3550308\nxMunFim_31=SAO PAULO\nUFFim_32=SP\nretira_33=1\nindIEToma_1406=1\ntoma_38=4\n"
               "cnpj_39=55666777000144\nIE_41=0623079040081\nxNome_42=TURISMO TOMADOR LTDA\nxlgr_46=RUA DOS GUAJAJARAS\n"
               "nro_47=40\nxBairro_49=CENTRO\ncMun_50=3106200\nxMun_51=BELO HORIZONTE\ncep_52=30180100\nuf_53=MG\n"
               "Email_601=fretes@tomador.com.br\nxObs_87=FRETAMENTO EVENTUAL\ncnpj_95=11222333000181\nie_96=0623079040081\n"
               "xNome_97=TRANSPORTES TESTE LTDA\nxLgr_100=RUA DA BAHIA\nnro_101=100\nxBairro_103=CENTRO\ncMun_104=3106200\n"
               "xMun_105=BELO HORIZONTE\ncep_106=30160011\nuf_107=MG\nCRT_1573=3\ncnpj_112=33444555000172\n"
               "xNome_115=REMETENTE DE TESTE SA\ncnpj_199=44555666000133\nxNome_202=DESTINATARIO DE TESTE LTDA\n"
               "vTPrest_228=640.00\nvRec_229=640.00\ncst_609=00\nvBC_610=640.00\npICMS_611=12.00\nvICMS_612=76.80\n"
               "vCarga_671=0.00\nproPred_271=FRETAMENTO DE ONIBUS\nversaoModal_636=4.00\nnfat_637=%2\nvOrig_638=640.00\nvLiq_640=640.00\n"
               "chcte_452=%4\nCNPJ_471=11222333000181\nxContato_472=SUPORTE\nemail_473=suporte@exemplo.com.br\n"
               "fone_474=3133334444\nsalvarCTe\n"
               "incluirComp\nxNome_231=FRETAMENTO\nvComp_232=640.00\nsalvarComp\n"
               "incluirinfQ\ncUnid_274=03\ntpMed_275=PASSAGEIROS\nqCarga_276=42.0000\nsalvarinfQ\n"
               "incluirseg\nrespSeg_299=4\nxSeg_300=SEGURADORA CENTRAL\nnApol_301=AP-7781\nsalvarseg\n")
        .arg(k)
        .arg(numero)
        .arg(k.right(1))
        .arg(chave(numero - 1, 47182093, 1, 67));
}

}  // namespace ctes_tx2
