/*
 * Builds complete NF-e notes as TX2 text, one field=value pair or block marker per line. Each note
 * starts with abertura(), which also writes the issuer, then adds the buyer, items, totals,
 * freight and payment, and ends with SALVAR. The pieces are joined as plain strings, so each one
 * must end with a newline. Variants come from replacing exact text in a finished piece; a
 * replacement that finds no match changes nothing and gives no sign of it. Calls share no state,
 * and todas() gathers ready notes under names that a test can loop over.
 */
#pragma once
// Hand-written TX2 texts of NF-e, as the manager's builder writes them: a plain sale with
// instalments, a sale with ICMS ST, an export and a return with referenced notes.

#include "erp/CertificadoTeste.h"

#include <QDir>
#include <QString>
#include <QStringList>

namespace notas_tx2 {

// The issuer's certificate, written into the folder (false when it could not be).
inline bool certificadoEmitente(const QString& pasta, erp::CertificadoTeste& c)
{
    // The path, password and CNPJ must be set before criaCertificadoTeste() runs, since c is all
    // it receives. caminho is therefore filled before the outcome is known: only the return value
    // tells whether the certificate was written. filePath() just joins the names and creates no
    // folder.
    c.caminho = QDir(pasta).filePath(QStringLiteral("empresa.pfx"));
    c.senha = QStringLiteral("senha-secreta");
    // Must equal CNPJ_C02 in emitente(), so that the certificate and the notes name the same
    // issuer.
    c.cnpj = QStringLiteral("11222333000181");
    return erp::criaCertificadoTeste(c);
}

// Reaches every note through abertura(). The city code repeats cMunFG_B12 and begins with the 31
// of cUF_B02, both written in abertura(), so moving the issuer means changing the two functions
// together. The notes with idDest_B11a=1 also rely on UF_C12=MG, because their buyers are in MG.
inline QString emitente()
{
    return QStringLiteral(
        "CNPJ_C02=11222333000181\nxNome_C03=EMPRESA DE TESTE LTDA\nxFant_C04=TESTE\nxLgr_C06=RUA DA BAHIA\n"
        "nro_C07=100\nxBairro_C09=CENTRO\ncMun_C10=3106200\nxMun_C11=BELO HORIZONTE\nUF_C12=MG\nCEP_C13=30160011\n"
        "cPais_C14=1058\nxPais_C15=BRASIL\nfone_C16=3133334444\nIE_C17=0623079040081\nCRT_C21=3\n");
}

// The document's opening: A and B fields, the issuer.
inline QString abertura(int numero, const QString& natOp, const QString& extraB)
{
    // Only this literal goes through arg(); extraB and the issuer are joined afterwards, so a
    // percent sign in them is left alone. natOp goes in before the number, so it must not hold a
    // marker such as %1, which the second call would fill. extraB supplies idDest_B11a and
    // finNFe_B25, which are not written here. importacao() and combustivel() replace the exact
    // texts tpNF_B11=1 and indPres_B25b=1, so keep those spellings. The two dates use different
    // forms, ISO with an offset and day/month/year.
    return QStringLiteral("INCLUIR\nversao_A02=4.00\ncUF_B02=31\ncNF_B03=30718254\nnatOp_B04=%1\nmod_B06=55\nserie_B07=1\n"
                          "nNF_B08=%2\ndhEmi_B09=2026-12-01T10:00:00-03:00\ndhSaiEnt_B10=01/12/2026 11:30:00\ntpNF_B11=1\n"
                          "cMunFG_B12=3106200\ntpImp_B21=1\ntpEmis_B22=1\ntpAmb_B24=2\nindFinal_B25a=0\n"
                          "indPres_B25b=1\nprocEmi_B26=0\nverProc_B27=NORVA 1.0\n")
               .arg(natOp)
               .arg(numero) +
           extraB + emitente();
}

// Buyer in another state than the issuer, which is why the notes using it carry idDest_B11a=2 and
// CFOP 6102. The blanks before, inside and after the text of xCpl_E08 are part of the test data;
// tidying them would lose the case of a value with surplus spaces.
inline QString destinatarioSP()
{
    return QStringLiteral(
        "CNPJ_E02=33000167000101\nxNome_E04=NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL\n"
        "xLgr_E06=AV PAULISTA\nnro_E07=1000\nxCpl_E08=   SALA   12   \nxBairro_E09=BELA VISTA\ncMun_E10=3550308\n"
        "xMun_E11=SAO PAULO\nUF_E12=SP\nCEP_E13=01310100\ncPais_E14=1058\nxPais_E15=BRASIL\nindIEDest_E16a=1\n"
        "IE_E17=111111111119\nemail_E19=compras@cliente.com.br\n");
}

// An item sold with ICMS 00, IPI not taxed, PIS and COFINS by rate.
inline QString itemSimples(int n, const QString& cfop)
{
    // The number fills three places: for n = 2 they read nItem_H02=2, cProd_I02=P2 and
    // nItemPed_I61=2. The amounts follow from a base of 10 x 5.5 = 55: ICMS at 12% is 6.6, PIS at
    // 1.65% is 0.9075 and COFINS at 7.6% is 4.18. Decimals vary on purpose of coverage (55 and
    // 55.00, 5.5 and 5.50), and the & in xProd_I04 is a character that XML must escape.
    // devolucao() and substituicaoPisCofins() match parts of this text, so changing the last lines
    // affects them too.
    return QStringLiteral(
               "INCLUIRITEM\nnItem_H02=%1\ncProd_I02=P%1\ncEAN_I03=SEM GTIN\nxProd_I04=PARAFUSO SEXTAVADO 10MM & PORCA\n"
               "NCM_I05=73181500\nCFOP_I08=%2\nuCom_I09=UN\nqCom_I10=10.0000\nvUnCom_I10a=5.5\nvProd_I11=55\n"
               "cEANTrib_I12=SEM GTIN\nuTrib_I13=UN\nqTrib_I14=10\nvUnTrib_I14a=5.50\nindTot_I17b=1\n"
               "xPED_I60=PED-77\nnItemPed_I61=%1\n"
               "orig_N11=0\nCST_N12=000\nmodBC_N13=3\nvBC_N15=55.00\npICMS_N16=12\nvICMS_N17=6.6\n"
               "cEnq_O06=999\nCST_O09=53\nCST_Q06=01\nvBC_Q07=55\npPis_Q08=1.65\nvPIS_Q09=0.9075\n"
               "CST_S06=01\nvBC_S07=55\npcofins_S08=7.6\nvcofins_S11=4.18\nSALVARITEM\n")
        .arg(n)
        .arg(cfop);
}

// Takes the amounts as ready text and adds nothing up, so the caller must keep them in step with
// its items. The parameters start with vProd, but the text starts with vBC: swapping two arguments
// still compiles and puts amounts in the wrong fields.
inline QString totais(const QString& vProd, const QString& vBC, const QString& vICMS, const QString& vBCST,
                      const QString& vST, const QString& vPIS, const QString& vCOFINS, const QString& vNF)
{
    // The single arg() call with eight strings fills all markers in one pass, so the order of its
    // arguments follows %1 to %8 and not the parameter list. Fields without a parameter are fixed
    // at 0. A note that needs one of them replaces the text afterwards, as importacao() does with
    // vII_W11=0.
    return QStringLiteral("vBC_W03=%1\nvICMS_W04=%2\nvICMSDeson_W04a=0\nvFCP_W04h=0\nvBCST_W05=%3\nvST_W06=%4\n"
                          "vFCPST_W06a=0\nvFCPSTRet_W06b=0\nvProd_W07=%5\nvFrete_W08=0\nvSeg_W09=0\nvDesc_W10=0\n"
                          "vII_W11=0\nvIPI_W12=0\nvIPIDevol_W12a=0\nvPIS_W13=%6\nvCOFINS_W14=%7\nvOutro_W15=0\n"
                          "vNF_W16=%8\n")
        .arg(vBC, vICMS, vBCST, vST, vProd, vPIS, vCOFINS, vNF);
}

// Optional block: vendaSimples() and vendaComItens() add it, the other builders that write their
// own text do not. Some names here are in capitals, such as XCONTATO_ZD04, unlike the mixed case
// of xNome_C03, so the notes hold both styles.
inline QString responsavelTecnico()
{
    return QStringLiteral("CNPJ_ZD02=99888777000166\nXCONTATO_ZD04=SUPORTE NORVA\nEMAIL_ZD05=suporte@norva.com.br\n"
                          "FONE_ZD06=3130001000\n");
}

// A plain sale to another state: two items, invoice and two instalments, paid by boleto.
inline QString vendaSimples()
{
    // Two items of 55 give 110, which is also the invoice and the sum of the two instalments. PIS
    // is 2 x 0.9075 = 1.815, written as 1.82. The invoice and each instalment use the same
    // INCLUIRCOBRANCA block and differ only in their fields, Y03 to Y06 against Y08 to Y10. The
    // due dates come in two forms, 31/12/2026 and 2027-01-31. The lines from impressora to
    // AnexaPDF concern printing and e-mail rather than the note, and EmailCCo is present with no
    // value.
    return abertura(1001, QStringLiteral("VENDA DE MERCADORIA"),
                    QStringLiteral("idDest_B11a=2\nfinNFe_B25=1\n")) +
           destinatarioSP() + itemSimples(1, QStringLiteral("6102")) + itemSimples(2, QStringLiteral("6102")) +
           totais("110", "110", "13.2", "0", "0", "1.82", "8.36", "110") +
           QStringLiteral("modFrete_X02=0\nCNPJ_X04=44555666000177\nxNome_X06=TRANSPORTES RAPIDOS\nUF_X10=MG\n"
                          "qVol_X27=2\nesp_X28=CAIXA\npesoL_X31=10.5\npesoB_X32=11\n"
                          "INCLUIRCOBRANCA\nnFat_Y03=1001\nvOrig_Y04=110\nvDesc_Y05=0\nvLiq_Y06=110\nSALVARCOBRANCA\n"
                          "INCLUIRCOBRANCA\nnDup_Y08=001\ndVenc_Y09=31/12/2026\nvDup_Y10=55\nSALVARCOBRANCA\n"
                          "INCLUIRCOBRANCA\nnDup_Y08=002\ndVenc_Y09=2027-01-31\nvDup_Y10=55\nSALVARCOBRANCA\n"
                          "INCLUIRPARTE=YA\nTPAG_YA02=15\nVPAG_YA03=110\nSALVARPARTE=YA\n"
                          "infCpl_Z03=PEDIDO 77 - ENTREGA EM HORARIO COMERCIAL\n") +
           responsavelTecnico() +
           QStringLiteral("impressora=\\\\servidor\\danfe\nEmailDestinatario=compras@cliente.com.br\nEmailCCo=\n"
                          "Assunto=NF-e 1001\nTexto=Segue a NF-e\nAnexaPDF=1\nSALVAR\n");
}

// A sale inside the state with an ICMS ST item (CST 10) and one with reduced base (CST 20).
inline QString vendaComST()
{
    // The first item multiplies 3 x 48.123456789 to 144.37. Its ST base is 144.37 plus 40%, or
    // 202.12; 18% of that is 36.38, less the item's own ICMS of 25.99 leaves 10.39. The second
    // item cuts 1000 by 41.67% to 583.30, and 18% gives 104.99. The note total adds the ST to the
    // goods, 1144.37 + 10.39 = 1154.76, and a payment of 1200 leaves the change of 45.24. CST_N12
    // appears with two digits (10) and with three (020).
    return abertura(1002, QStringLiteral("VENDA DE MERCADORIA COM ST"),
                    QStringLiteral("idDest_B11a=1\nfinNFe_B25=1\n")) +
           QStringLiteral(
               "CNPJ_E02=55666777000188\nxNome_E04=MERCADO CENTRAL LTDA\nxLgr_E06=RUA DOS GUAICURUS\nnro_E07=50\n"
               "xBairro_E09=CENTRO\ncMun_E10=3106200\nxMun_E11=BELO HORIZONTE\nUF_E12=MG\nCEP_E13=30111060\n"
               "indIEDest_E16a=1\nIE_E17=0011223340055\n"
               "INCLUIRITEM\nnItem_H02=1\ncProd_I02=BEB01\ncEAN_I03=7891234567895\nxProd_I04=REFRIGERANTE 2L\n"
               "NCM_I05=22021000\nCEST_I05c=0300700\nCFOP_I08=5401\nuCom_I09=CX\nqCom_I10=3\nvUnCom_I10a=48.123456789\n"
               "vProd_I11=144.37\ncEANTrib_I12=7891234567895\nuTrib_I13=UN\nqTrib_I14=18\nvUnTrib_I14a=8.0205\n"
               "indTot_I17b=1\norig_N11=0\nCST_N12=10\nmodBC_N13=3\nvBC_N15=144.37\npICMS_N16=18\nvICMS_N17=25.99\n"
               "modBCST_N18=4\npMVAST_N19=40\nvBCST_N21=202.12\npICMSST_N22=18\nvICMSST_N23=10.39\n"
               "cEnq_O06=999\nCST_O09=50\nvBC_O10=144.37\npIPI_O13=0\nvIPI_O14=0\n"
               "CST_Q06=04\nCST_S06=04\nSALVARITEM\n"
               "INCLUIRITEM\nnItem_H02=2\ncProd_I02=MAQ01\ncEAN_I03=SEM GTIN\nxProd_I04=MAQUINA AGRICOLA\n"
               "NCM_I05=84328000\nCFOP_I08=5102\nuCom_I09=UN\nqCom_I10=1\nvUnCom_I10a=1000\nvProd_I11=1000\n"
               "cEANTrib_I12=SEM GTIN\nuTrib_I13=UN\nqTrib_I14=1\nvUnTrib_I14a=1000\nindTot_I17b=1\n"
               "orig_N11=0\nCST_N12=020\nmodBC_N13=3\npRedBC_N14=41.67\nvBC_N15=583.30\npICMS_N16=18\nvICMS_N17=104.99\n"
               "cEnq_O06=999\nCST_O09=53\nCST_Q06=99\nvBC_Q07=0\npPis_Q08=0\nvPIS_Q09=0\n"
               "CST_S06=99\nvBC_S07=0\npcofins_S08=0\nvcofins_S11=0\nSALVARITEM\n") +
           totais("1144.37", "727.67", "130.98", "202.12", "10.39", "0", "0", "1154.76") +
           QStringLiteral("modFrete_X02=9\nINCLUIRPARTE=YA\nTPAG_YA02=01\nVPAG_YA03=1200\nVTROCO_YA09=45.24\n"
                          "SALVARPARTE=YA\nSALVAR\n");
}

// An export: foreign buyer, ICMS 41, PIS and COFINS not taxed, the shipping place.
inline QString exportacao()
{
    // The buyer has idEstrangeiro_E03a in place of a CNPJ, UF_E12=EX, and neither CEP nor IE. The
    // sale unit and the taxed unit differ: 100 x 250 and 6000 x 4.1666666667 both come to 25000,
    // the second only after rounding. Payment type 90 goes with an amount of zero.
    // exportacaoIndireta() edits this text, so the number 1003 and the single indTot_I17b line
    // must stay as they are.
    return abertura(1003, QStringLiteral("VENDA PARA O EXTERIOR"), QStringLiteral("idDest_B11a=3\nfinNFe_B25=1\n")) +
           QStringLiteral(
               "idEstrangeiro_E03a=US-778899\nxNome_E04=ACME IMPORTS INC\nxLgr_E06=MAIN STREET\nnro_E07=500\n"
               "xBairro_E09=DOWNTOWN\ncMun_E10=9999999\nxMun_E11=EXTERIOR\nUF_E12=EX\ncPais_E14=2496\n"
               "xPais_E15=ESTADOS UNIDOS\nindIEDest_E16a=9\n"
               "INCLUIRITEM\nnItem_H02=1\ncProd_I02=CAF01\ncEAN_I03=SEM GTIN\nxProd_I04=CAFE EM GRAOS\n"
               "NCM_I05=09011110\nCFOP_I08=7101\nuCom_I09=SC\nqCom_I10=100\nvUnCom_I10a=250\nvProd_I11=25000\n"
               "cEANTrib_I12=SEM GTIN\nuTrib_I13=KG\nqTrib_I14=6000\nvUnTrib_I14a=4.1666666667\nindTot_I17b=1\n"
               "orig_N11=0\nCST_N12=41\ncEnq_O06=999\nCST_O09=53\nCST_Q06=08\nCST_S06=08\nSALVARITEM\n") +
           totais("25000", "0", "0", "0", "0", "0", "0", "25000") +
           QStringLiteral("modFrete_X02=1\nINCLUIRPARTE=YA\nTPAG_YA02=90\nVPAG_YA03=0.00\nSALVARPARTE=YA\n"
                          "UFSaidaPais_ZA02=SP\nxLocExporta_ZA03=PORTO DE SANTOS\nSALVAR\n");
}

// A return of goods with the returned note by key and an old model-1 note.
inline QString devolucao()
{
    // The references belong to the document, so they come before the buyer and the items. Each has
    // its own Nref block: the first holds only a key, the second spells out the state, month,
    // CNPJ, model, series and number. The item is the plain one with the return fields slipped in
    // before its closing marker. SALVARITEM occurs once in it, and replace() does not search its
    // own insertion again, so the fields go in once.
    return abertura(1004, QStringLiteral("DEVOLUCAO DE COMPRA"), QStringLiteral("idDest_B11a=1\nfinNFe_B25=4\n")) +
           QStringLiteral(
               "INCLUIRPARTE=Nref\nrefNFe_BA02=31261155666777000188550010000045671123456780\nSALVARPARTE=Nref\n"
               "INCLUIRPARTE=Nref\ncUF_BA04=31\nAAMM_BA05=2611\nCNPJ_BA06=55666777000188\nmod_BA07=01\n"
               "serie_BA08=2\nnNF_BA09=889\nSALVARPARTE=Nref\n"
               "CNPJ_E02=55666777000188\nxNome_E04=MERCADO CENTRAL LTDA\nxLgr_E06=RUA DOS GUAICURUS\nnro_E07=50\n"
               "xBairro_E09=CENTRO\ncMun_E10=3106200\nxMun_E11=BELO HORIZONTE\nUF_E12=MG\nCEP_E13=30111060\n"
               "indIEDest_E16a=1\nIE_E17=0011223340055\n") +
           itemSimples(1, QStringLiteral("5202")).replace(QLatin1String("SALVARITEM"),
                                                          QLatin1String("pDevol_UA02=100\nvIPIDevol_UA04=0\nSALVARITEM")) +
           totais("55", "55", "6.6", "0", "0", "0.91", "4.18", "55") +
           QStringLiteral("modFrete_X02=9\nINCLUIRPARTE=YA\nTPAG_YA02=90\nVPAG_YA03=0\nSALVARPARTE=YA\nSALVAR\n");
}

// An import from abroad: an item with its import declaration of two additions, a presumed
// credit and the import tax.
inline QString importacao()
{
    // An import is an incoming note, so tpNF_B11 changes from 1 to 0 in the opening. Blocks nest
    // here: both ADI blocks must close before SALVARPARTE=DI, or they would fall outside their
    // declaration. They share nAdicao_I26=1 and differ in nSeqAdic_I27, and the second has no
    // discount. On the base of 3000 the credit of 2.5% is 75, ICMS 540, PIS 63 and COFINS 289.5.
    // The import tax of 480 is put over the fixed zero in the totals, and 3000 + 480 gives the
    // note's 3480.
    return abertura(1005, QStringLiteral("COMPRA PARA INDUSTRIALIZACAO"), QStringLiteral("idDest_B11a=3\nfinNFe_B25=1\n"))
               .replace(QLatin1String("tpNF_B11=1"), QLatin1String("tpNF_B11=0")) +
           QStringLiteral(
               "idEstrangeiro_E03a=DE-4455\nxNome_E04=MASCHINENBAU GMBH\nxLgr_E06=HAUPTSTRASSE\nnro_E07=8\n"
               "xBairro_E09=MITTE\ncMun_E10=9999999\nxMun_E11=EXTERIOR\nUF_E12=EX\ncPais_E14=230\nxPais_E15=ALEMANHA\n"
               "indIEDest_E16a=9\n"
               "INCLUIRITEM\nnItem_H02=1\ncProd_I02=ROL01\ncEAN_I03=SEM GTIN\nxProd_I04=ROLAMENTO INDUSTRIAL\n"
               "NCM_I05=84821010\nCFOP_I08=3101\nuCom_I09=UN\nqCom_I10=20\nvUnCom_I10a=150\nvProd_I11=3000\n"
               "cEANTrib_I12=SEM GTIN\nuTrib_I13=UN\nqTrib_I14=20\nvUnTrib_I14a=150\nindTot_I17b=1\n"
               "INCLUIRPARTE=I05G\ncCredPresumido_I05h=MG800001\npCredPresumido_I05i=2.5\nvCredPresumido_I05j=75\n"
               "SALVARPARTE=I05G\n"
               "INCLUIRPARTE=DI\nnDI_I19=2612345678\ndDI_I20=2026-11-20\nxLocDesemb_I21=PORTO DE SANTOS\n"
               "UFDesemb_I22=SP\ndDesemb_I23=25/11/2026\ntpViaTransp_I23a=1\nvAFRMM_I23b=120.5\n"
               "tpIntermedio_I23c=1\ncExportador_I24=MB-GMBH\n"
               "INCLUIRPARTE=ADI\nnAdicao_I26=1\nnSeqAdic_I27=1\ncFabricante_I28=MB-GMBH\nvDescDI_I29=12.5\nSALVARPARTE=ADI\n"
               "INCLUIRPARTE=ADI\nnAdicao_I26=1\nnSeqAdic_I27=2\ncFabricante_I28=MB-WERK2\nSALVARPARTE=ADI\n"
               "SALVARPARTE=DI\n"
               "orig_N11=1\nCST_N12=00\nmodBC_N13=3\nvBC_N15=3000\npICMS_N16=18\nvICMS_N17=540\n"
               "cEnq_O06=999\nCST_O09=53\nvBC_P02=3000\nvDespAdu_P03=0\nvII_P04=480\nvIOF_P05=0\n"
               "CST_Q06=01\nvBC_Q07=3000\npPis_Q08=2.1\nvPIS_Q09=63\nCST_S06=01\nvBC_S07=3000\npcofins_S08=9.65\n"
               "vcofins_S11=289.5\nSALVARITEM\n") +
           totais("3000", "3000", "540", "0", "0", "63", "289.5", "3480").replace(QLatin1String("vII_W11=0"),
                                                                                  QLatin1String("vII_W11=480")) +
           QStringLiteral("modFrete_X02=9\nINCLUIRPARTE=YA\nTPAG_YA02=90\nVPAG_YA03=0\nSALVARPARTE=YA\nSALVAR\n");
}

// An indirect export: the item's own export fields, an export detail with the drawback act
// and one without it.
inline QString exportacaoIndireta()
{
    // Starts from the finished export and changes the number, so that both notes can stand in one
    // list. The insertion relies on the export having one item: replace() changes every match, and
    // a second indTot_I17b line would get the same block. nRE_I53, chNFe_I54 and qExport_I55
    // appear both directly in the item and inside ExportInd, so the open block decides where a
    // value belongs. The quantities 40 + 35.5 + 24.5 make up the 100 sold.
    return QString(exportacao())
        .replace(QLatin1String("nNF_B08=1003"), QLatin1String("nNF_B08=1006"))
        .replace(QLatin1String("indTot_I17b=1\n"),
                 QLatin1String("indTot_I17b=1\n"
                               "nDraw_I51=20260012345\nnRE_I53=261234567890\n"
                               "chNFe_I54=31261155666777000188550010000045671123456780\nqExport_I55=40\n"
                               "INCLUIRPARTE=detExport\nnDraw_I51=20260054321\n"
                               "INCLUIRPARTE=ExportInd\nnRE_I53=261234567891\n"
                               "chNFe_I54=31261155666777000188550010000045681123456785\nqExport_I55=35.5\n"
                               "SALVARPARTE=ExportInd\nSALVARPARTE=detExport\n"
                               "INCLUIRPARTE=detExport\nINCLUIRPARTE=ExportInd\nnRE_I53=261234567892\n"
                               "chNFe_I54=31261155666777000188550010000045691123456781\nqExport_I55=24.5\n"
                               "SALVARPARTE=ExportInd\nSALVARPARTE=detExport\n"));
}

// A fuel item with the states its volume came from, the monophasic ICMS groups (CST 02,
// 15, 53, 61), an ST passed on to the destination state, and a card payment through an
// intermediary named in the payment group and in its own group.
inline QString combustivel()
{
    // Each item is 1000 x 6.1 = 6100 and differs only in the two texts passed in: extra goes
    // before orig_N11 and icms after it. Both are joined after arg(), so only the item's own
    // markers are filled. These items have no IPI fields at all, unlike those of the other notes.
    const auto item = [](int n, const QString& icms, const QString& extra) {
        return QStringLiteral("INCLUIRITEM\nnItem_H02=%1\ncProd_I02=C%1\ncEAN_I03=SEM GTIN\nxProd_I04=OLEO DIESEL B S10\n"
                              "NCM_I05=27101921\nCFOP_I08=5656\nuCom_I09=L\nqCom_I10=1000\nvUnCom_I10a=6.1\nvProd_I11=6100\n"
                              "cEANTrib_I12=SEM GTIN\nuTrib_I13=L\nqTrib_I14=1000\nvUnTrib_I14a=6.1\nindTot_I17b=1\n")
                   .arg(n) +
               extra + QStringLiteral("orig_N11=0\n") + icms +
               QStringLiteral("CST_Q06=04\nCST_S06=04\nSALVARITEM\n");
    };
    // Item 1 splits its origin between two states, 70 + 30 = 100. Item 2 writes the fuel code and
    // state as cProdANP_L102 and UFCons_L120, where item 1 has LA02 and LA06, so both spellings
    // are covered. Item 3 defers half: 1120 - 560 = 560. Item 5 has CST 60 with the destination
    // amounts N31 and N32. The totals function has no monophasic fields, so they are put in along
    // with vProd_W07; vICMSMono is 1120 + 1120 + 560 = 2800. CNPJ_YB02 is given in YA and again in
    // YB.
    return abertura(1007, QStringLiteral("VENDA DE COMBUSTIVEL"),
                    QStringLiteral("idDest_B11a=1\nfinNFe_B25=1\nindIntermed_B25c=1\n"))
               .replace(QLatin1String("indPres_B25b=1"), QLatin1String("indPres_B25b=2")) +
           QStringLiteral(
               "CNPJ_E02=55666777000188\nxNome_E04=POSTO ESTRADA REAL LTDA\nxLgr_E06=RODOVIA BR 040\nnro_E07=KM 10\n"
               "xBairro_E09=ZONA RURAL\ncMun_E10=3106200\nxMun_E11=BELO HORIZONTE\nUF_E12=MG\nCEP_E13=30111060\n"
               "indIEDest_E16a=1\nIE_E17=0011223340055\n") +
           item(1, QStringLiteral("CST_N12=02\nqBCMono_N37a=1000\nadRemICMS_N38=1.12\nvICMSMono_N39=1120\n"),
                QStringLiteral("cProdANP_LA02=820101034\ndescANP_LA03=OLEO DIESEL B S10 - COMUM\nUFCons_LA06=MG\n"
                               "pBio_LA17=14\nINCLUIRPARTE=LA18\nindImport_LA19=0\ncUFOrig_LA20=35\npOrig_LA21=70\n"
                               "SALVARPARTE=LA18\nINCLUIRPARTE=LA18\nindImport_LA19=1\ncUFOrig_LA20=41\npOrig_LA21=30\n"
                               "SALVARPARTE=LA18\n")) +
           item(2, QStringLiteral("CST_N12=15\nqBCMono_N37a=1000\nadRemICMS_N38=1.12\nvICMSMono_N39=1120\n"
                                  "qBCMonoReten_N39a=200\nadRemICMSReten_N40=1.12\nvICMSMonoReten_N41=224\n"
                                  "pRedAdRem_N47=10\nmotRedAdRem_N48=1\n"),
                QStringLiteral("cProdANP_L102=820101034\ndescANP_LA03=OLEO DIESEL B S10\nUFCons_L120=MG\n")) +
           item(3, QStringLiteral("CST_N12=53\nqBCMono_N37a=1000\nadRemICMS_N38=1.12\nvICMSMonoOP_N41a=1120\n"
                                  "vICMSMonoDif_N43=560\nvICMSMono_N39=560\n"), QString()) +
           item(4, QStringLiteral("CST_N12=61\nqBCMonoRet_N43a=1000\nadRemICMSRet_N44=1.12\nvICMSMonoRet_N45=1120\n"),
                QString()) +
           item(5, QStringLiteral("CST_N12=60\nvBCSTRet_N26=6100\npST_N26a=18\nvICMSSubstituto_N26b=0\nvICMSSTRet_N27=1098\n"
                                  "vBCSTDest_N31=6100\nvICMSSTDest_N32=732\n"), QString()) +
           totais("0", "0", "0", "0", "0", "0", "0", "30500")
               .replace(QLatin1String("vProd_W07=0"), QLatin1String("qBCMono_W06b1=2000\nvICMSMono_W06c=2800\nvProd_W07=30500")) +
           QStringLiteral("modFrete_X02=9\nINCLUIRPARTE=YA\nTPAG_YA02=03\nVPAG_YA03=30500\nCNPJ_YA05=01027058000191\n"
                          "TBAND_YA06=01\nCAUT_YA07=A12345\nCNPJ_YB02=66777888000136\nSALVARPARTE=YA\n"
                          "INCLUIRPARTE=YB\nCNPJ_YB02=66777888000136\nidCadIntTran_YB03=LOJA-NORVA-01\nSALVARPARTE=YB\n"
                          "SALVAR\n");
}

// A sale of n items like the plain sale's, with the totals they add up to.
inline QString vendaComItens(int n)
{
    // Items count from 1, so nItem_H02 runs from 1 to n. With n = 0 the note has no items and
    // totals of 0.00.
    QString itens;
    for (int i = 1; i <= n; ++i) itens += itemSimples(i, QStringLiteral("6102"));
    // Multiplies an amount per item and writes it with two decimals and a point, as
    // QString::number() ignores the locale. PIS starts from the rounded 0.91, not from the item's
    // 0.9075: for 50 items the total is 45.50, while the unrounded sum would be 45.375.
    const auto vezes = [n](double v) { return QString::number(v * n, 'f', 2); };
    // The number depends on n, 2050 for 50 items, which keeps it apart from the fixed numbers 1001
    // to 1010 as long as n is positive.
    return abertura(2000 + n, QStringLiteral("VENDA DE MERCADORIA"), QStringLiteral("idDest_B11a=2\nfinNFe_B25=1\n")) +
           destinatarioSP() + itens + totais(vezes(55), vezes(55), vezes(6.6), "0", "0", vezes(0.91), vezes(4.18), vezes(55)) +
           QStringLiteral("modFrete_X02=9\nINCLUIRPARTE=YA\nTPAG_YA02=15\nVPAG_YA03=%1\nSALVARPARTE=YA\n").arg(vezes(55)) +
           responsavelTecnico() + QStringLiteral("SALVAR\n");
}

// A sale whose items have a reduced base in the groups that order it after the base: ICMS 90
// and, for a simple-regime issuer's item, CSOSN 900.
inline QString vendaComReducaoBase()
{
    // The caller's text must carry the whole ICMS group including orig_N11, because one item uses
    // CST_N12 and the other CSOSN_N12a.
    const auto item = [](int n, const QString& icms) {
        return QStringLiteral("INCLUIRITEM\nnItem_H02=%1\ncProd_I02=R%1\ncEAN_I03=SEM GTIN\nxProd_I04=CHAPA DE ACO\n"
                              "NCM_I05=72085100\nCFOP_I08=5102\nuCom_I09=UN\nqCom_I10=1\nvUnCom_I10a=100\nvProd_I11=100\n"
                              "cEANTrib_I12=SEM GTIN\nuTrib_I13=UN\nqTrib_I14=1\nvUnTrib_I14a=100\nindTot_I17b=1\n")
                   .arg(n) +
               icms +
               QStringLiteral("cEnq_O06=999\nCST_O09=53\nCST_Q06=04\nCST_S06=04\nSALVARITEM\n");
    };
    // Both items cut 100 by 20% to 80, and 18% of that is 14.4, hence the totals 160 and 28.8.
    // pRedBC_N14 stands before vBC_N15 in the text, the reverse of the order these groups need, so
    // copying the fields as they come would put them in the wrong order.
    return abertura(1009, QStringLiteral("VENDA COM BASE REDUZIDA"), QStringLiteral("idDest_B11a=1\nfinNFe_B25=1\n")) +
           QStringLiteral(
               "CNPJ_E02=55666777000188\nxNome_E04=MERCADO CENTRAL LTDA\nxLgr_E06=RUA DOS GUAICURUS\nnro_E07=50\n"
               "xBairro_E09=CENTRO\ncMun_E10=3106200\nxMun_E11=BELO HORIZONTE\nUF_E12=MG\nCEP_E13=30111060\n"
               "indIEDest_E16a=1\nIE_E17=0011223340055\n") +
           item(1, QStringLiteral("orig_N11=0\nCST_N12=090\nmodBC_N13=3\npRedBC_N14=20\nvBC_N15=80\npICMS_N16=18\n"
                                  "vICMS_N17=14.4\n")) +
           item(2, QStringLiteral("orig_N11=0\nCSOSN_N12a=900\nmodBC_N13=3\npRedBC_N14=20\nvBC_N15=80\npICMS_N16=18\n"
                                  "vICMS_N17=14.4\n")) +
           totais("200", "160", "28.8", "0", "0", "0", "0", "200") +
           QStringLiteral("modFrete_X02=9\nINCLUIRPARTE=YA\nTPAG_YA02=01\nVPAG_YA03=200\nSALVARPARTE=YA\nSALVAR\n");
}

// The groups the other notes leave out: deferral (ICMS51, ICMS53), the shared ICMS (ICMSPart),
// the effective ICMS (ICMS60, ICMSST), traceability, IPI by unit with its seal, a fuel with
// CIDE and pump, two volumes with their seals and two payments with their kind and date.
inline QString grupos()
{
    // The three texts land in fixed places: prod right after the item's own fields, then orig_N11,
    // then icms and ipi. Each item is 10 x 10 = 100, the base for the worked amounts in the
    // groups.
    const auto item = [](int n, const QString& prod, const QString& icms, const QString& ipi) {
        return QStringLiteral("INCLUIRITEM\nnItem_H02=%1\ncProd_I02=G%1\ncEAN_I03=SEM GTIN\nxProd_I04=PRODUTO %1\n"
                              "NCM_I05=84713012\nCFOP_I08=5102\nuCom_I09=UN\nqCom_I10=10\nvUnCom_I10a=10\nvProd_I11=100\n"
                              "cEANTrib_I12=SEM GTIN\nuTrib_I13=UN\nqTrib_I14=10\nvUnTrib_I14a=10\nindTot_I17b=1\n")
                   .arg(n) +
               prod + QStringLiteral("orig_N11=0\n") + icms + ipi + QStringLiteral("CST_Q06=04\nCST_S06=04\nSALVARITEM\n");
    };
    // Item 1 defers a third of 18, leaving 12, and its two lots of 6 and 4 make up the 10 sold.
    // Items 3 and 4 share CST 060, but item 4 has the destination amounts N31 and N32, so the CST
    // alone does not tell ICMS60 from ICMSST. In item 5 the pump readings, 110 - 100, match the
    // quantity. Each X33 seal belongs to the X26 volume open around it: L100 and L101 to the
    // first, L200 to the second. The payments add up as 200 + 328.2 = 528.2.
    return abertura(1010, QStringLiteral("VENDA DE MERCADORIA"), QStringLiteral("idDest_B11a=1\nfinNFe_B25=1\n")) +
           QStringLiteral(
               "CNPJ_E02=55666777000188\nxNome_E04=MERCADO CENTRAL LTDA\nxLgr_E06=RUA DOS GUAICURUS\nnro_E07=50\n"
               "xBairro_E09=CENTRO\ncMun_E10=3106200\nxMun_E11=BELO HORIZONTE\nUF_E12=MG\nCEP_E13=30111060\n"
               "indIEDest_E16a=1\nIE_E17=0011223340055\n") +
           item(1, QStringLiteral("NVE_I05a=AA0001\nnFCI_I70=12232531-74B2-4FDD-87A6-CF0AD3E55C4A\n"
                                  "INCLUIRPARTE=I80\nnLote_I81=L-001\nqLote_I82=6\ndFab_I83=2026-10-01\ndVal_I84=2027-10-01\n"
                                  "SALVARPARTE=I80\nINCLUIRPARTE=I80\nnLote_I81=L-002\nqLote_I82=4\ndFab_I83=2026-11-01\n"
                                  "dVal_I84=2027-11-01\ncAgreg_I85=123\nSALVARPARTE=I80\n"),
                QStringLiteral("CST_N12=051\nmodBC_N13=3\nvBC_N15=100\npICMS_N16=18\nvICMSOp_N16a=18\npDif_N16b=33.3333\n"
                               "vICMSDif_N16c=6\nvICMS_N17=12\nvBCFCP_N17a=100\npFCP_N17b=2\nvFCP_N17c=2\npFCPDif_N17d=50\n"
                               "vFCPDif_N17e=1\nvFCPEfet_N17f=1\n"),
                QStringLiteral("cSelo_O04=SELO-1\nqSelo_O05=10\ncEnq_O06=999\nCST_O09=50\nqUnid_O11=10\nvUnid_O12=1.5\n"
                               "vIPI_O14=15\n")) +
           item(2, QString(),
                QStringLiteral("CST_N12=010\nmodBC_N13=3\nvBC_N15=100\npRedBC_N14=10\npICMS_N16=12\nvICMS_N17=12\n"
                               "modBCST_N18=4\npMVAST_N19=40\nvBCST_N21=140\npICMSST_N22=18\nvICMSST_N23=13.2\n"
                               "pBCOp_N25=100\nUFST_N24=SP\n"),
                QStringLiteral("cEnq_O06=999\nCST_O09=53\n")) +
           item(3, QString(),
                QStringLiteral("CST_N12=060\nvBCSTRet_N26=50\npST_N26a=18\nvICMSSubstituto_N26b=5\nvICMSSTRet_N27=4\n"
                               "pRedBCEfet_N34=0\nvBCEfet_N35=100\npICMSEfet_N36=18\nvICMSEfet_N37=18\n"),
                QStringLiteral("cEnq_O06=999\nCST_O09=53\n")) +
           item(4, QString(),
                QStringLiteral("CST_N12=060\nvBCSTRet_N26=50\nvICMSSTRet_N27=4\nvBCSTDest_N31=50\nvICMSSTDest_N32=3\n"
                               "pRedBCEfet_N34=10\nvBCEfet_N35=90\npICMSEfet_N36=18\nvICMSEfet_N37=16.2\n"),
                QStringLiteral("cEnq_O06=999\nCST_O09=53\n")) +
           item(5, QStringLiteral("cProdANP_LA02=210203001\ndescANP_LA03=GLP\npGLP_LA03a=50\npGNn_LA03b=30\npGNi_LA03c=20\n"
                                  "vPart_LA03d=2.5\nqTemp_LA05=10\nUFCons_LA06=MG\nqBCProd_LA08=10\nvAliqProd_LA09=0.1\n"
                                  "vCIDE_LA10=1\nnBico_LA12=1\nnTanque_LA14=2\nvEncIni_LA15=100\nvEncFin_LA16=110\n"),
                QStringLiteral("CST_N12=053\nqBCMono_N37a=10\nadRemICMS_N38=1.2\nvICMSMonoOP_N41a=12\npDif_N16b=50\n"
                               "vICMSMonoDif_N43=6\nvICMSMono_N39=6\nqBCMonoDif_N39b=5\nadRemICMSDif_N39c=1.2\n"),
                QStringLiteral("cEnq_O06=999\nCST_O09=53\n")) +
           totais("500", "300", "42", "140", "13.2", "0", "0", "528.2") +
           QStringLiteral(
               "modFrete_X02=0\nCNPJ_X04=44555666000177\nxNome_X06=TRANSPORTES RAPIDOS\nUF_X10=MG\n"
               "placa_X23=ABC1D23\nUF_X24=MG\nRNTC_X25=12345678\n"
               "INCLUIRPARTE=X26\nqVol_X27=2\nesp_X28=CAIXA\nmarca_X29=NORVA\nnVol_X30=1-2\npesoL_X31=10\npesoB_X32=11\n"
               "INCLUIRPARTE=X33\nnLacre_X34=L100\nSALVARPARTE=X33\nINCLUIRPARTE=X33\nnLacre_X34=L101\nSALVARPARTE=X33\n"
               "SALVARPARTE=X26\n"
               "INCLUIRPARTE=X26\nqVol_X27=1\nesp_X28=PALETE\nnVol_X30=3\npesoB_X32=250\n"
               "INCLUIRPARTE=X33\nnLacre_X34=L200\nSALVARPARTE=X33\nSALVARPARTE=X26\n"
               "INCLUIRPARTE=YA\nindPag_YA01b=0\nTPAG_YA02=01\nVPAG_YA03=200\ndPag_YA03a=2026-12-01\nSALVARPARTE=YA\n"
               "INCLUIRPARTE=YA\nindPag_YA01b=1\nTPAG_YA02=03\nVPAG_YA03=328.2\ndPag_YA03a=2026-12-31\n"
               "TPINTEGRA_YA04a=1\nCNPJ_YA05=01027058000191\nTBAND_YA06=01\nCAUT_YA07=A1B2C3\nidTermPag_YA07b=T-01\n"
               "SALVARPARTE=YA\nSALVAR\n");
}

// PIS and COFINS charged by substitution: the first item by rate, the second by quantity.
inline QString substituicaoPisCofins()
{
    // replace() changes every match, so the PIS fields by rate go into both items. The COFINS
    // texts include what follows the item in order to hit just one: INCLUIRITEM comes only after
    // the first, vBC_W03 only after the second. This needs the totals to follow the last item
    // directly in vendaSimples(). By rate, 3% of 55 is 1.65; by quantity, 10 x 0.1 is 1. The note
    // keeps the number 1001 of the plain sale.
    return QString(vendaSimples())
        .replace(QStringLiteral("vPIS_Q09=0.9075\n"),
                 QStringLiteral("vPIS_Q09=0.9075\nvBC_R02=55\npPIS_R03=0.65\nvPIS_R06=0.36\nindSomaPISST_R07=0\n"))
        .replace(QStringLiteral("vcofins_S11=4.18\nSALVARITEM\nINCLUIRITEM"),
                 QStringLiteral("vcofins_S11=4.18\nvBC_T02=55\npCOFINS_T03=3\nvCOFINS_T06=1.65\nSALVARITEM\nINCLUIRITEM"))
        .replace(QStringLiteral("vcofins_S11=4.18\nSALVARITEM\nvBC_W03"),
                 QStringLiteral("vcofins_S11=4.18\nqBCProd_T04=10\nvAliqProd_T05=0.1\nvCOFINS_T06=1\nindSomaCOFINSST_T07=1\n"
                                "SALVARITEM\nvBC_W03"));
}

// Pairs a note's text with a short name that tells which note a check is working on.
struct Nota {
    // Not owned: todas() points it at string literals, which live as long as the program. A name
    // built at run time would have to outlive the Nota.
    const char* nome;
    QString tx2;
};

// Builds all the texts again on each call, so a caller can change its list freely.
// substituicaoPisCofins() is not in it, and a loop over the list does not cover that note. A new
// note should bring its own number, as those listed here all differ.
inline QList<Nota> todas()
{
    return {{"venda", vendaSimples()}, {"st", vendaComST()}, {"exportacao", exportacao()}, {"devolucao", devolucao()},
            {"importacao", importacao()}, {"exportacao indireta", exportacaoIndireta()},
            {"combustivel", combustivel()}, {"50 itens", vendaComItens(50)},
            {"base reduzida", vendaComReducaoBase()}, {"grupos", grupos()}};
}

}  // namespace notas_tx2
