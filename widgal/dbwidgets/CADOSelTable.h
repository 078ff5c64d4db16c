// CADOSelTable: the table chooser (template 242, "Choix de Table") over
// its model (CADOSelTableModel, Database.h): the data source, the boxes
// "Tables" and "Requêtes" that refill the list, one table at a time unless
// several are allowed. It is the dialog of Database::SelectTable.
#pragma once

#include "widgal/api.h"
#include "widgal/db/Database.h"
#include "widgal/widgets/uitypes.h"

class WIDGAL_API CADOSelTable : public ui::Dialog {
public:
    CADOSelTable(CADOSelTableModel& model, CWnd* parent = nullptr);

    // The modal run for Database::SelectTable: 1 when confirmed.
    static int Choisir(CADOSelTableModel& model);

    void doDataExchange(ui::DataExchange& dx) override;
    bool onInitDialog() override;
    void onOK() override;
    std::string_view typeName() const override { return "CADOSelTable"; }

    CADOSelTableModel& m_Model;

protected:
    void Montre();       // the model's list and selection into the list box
    void OnSelChange();  // the list box's selection into the model
    void OnCoches();     // a kind ticked or cleared: the list again
};
