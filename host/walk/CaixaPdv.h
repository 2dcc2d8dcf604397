#pragma once
// The point of sale's window of the walks: a line about its coupon over its tape, and the
// manager the point-of-sale program drives, handed the demo's database and the point of
// sale's own as that program would hand its connections (the module never opens them).

#include "walk/Walk.h"

#include "U_eDoc_Nativo.h"
#include "erp/Erp.h"
#include "platform/data/Database.h"
#include "platform/ui/Form.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace host::walk {

class CaixaPdv {
public:
    CaixaPdv(Context& c, platform::data::Connection& conexaoPdv, const QString& nome, const QString& titulo,
             const QString& cupom)
        : db_(QStringLiteral("Data_Base")), pdv_(QString::fromLatin1(edoc_manager::BancoPontoDeVenda))
    {
        db_.AdoptHandle(&c.conn);
        pdv_.AdoptHandle(&conexaoPdv);
        erp::setSessionValue(c.conn, "EMPRESA", platform::data::Value(1.0));
        manager = platform::ui::CreateForm<edoc_manager::TF_eDoc_Nativo>(nullptr);
        janela = std::make_unique<QWidget>();
        janela->setObjectName(nome);
        janela->setWindowTitle(titulo);
        auto* layout = new QVBoxLayout(janela.get());
        layout->addWidget(new QLabel(cupom, janela.get()));
        fita = new platform::ui::ProgressLog(janela.get(), QStringLiteral("mmFita"));
        layout->addWidget(fita);
        janela->resize(720, 520);
    }
    ~CaixaPdv()
    {
        manager->Free();
        pdv_.ReleaseHandle();
        db_.ReleaseHandle();
    }
    CaixaPdv(const CaixaPdv&) = delete;
    CaixaPdv& operator=(const CaixaPdv&) = delete;

    edoc_manager::TF_eDoc_Nativo* manager = nullptr;
    std::unique_ptr<QWidget> janela;
    platform::ui::ProgressLog* fita = nullptr;

private:
    platform::data::Database db_, pdv_;
};

}  // namespace host::walk
