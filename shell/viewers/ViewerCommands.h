#pragma once

// The document viewers (web page, picture, text, other languages' sources)
// and the printing commands of the main window: InstallViewersAndPrinting
// registers the four viewers with the document manager and connects the
// Print Preview and Print Options commands; both go when the window goes.

namespace velmora::shell {

class TMainForm;

void InstallViewersAndPrinting(TMainForm *form);
void RegisterViewers();
void UnregisterViewers();

// The commands: the preview of the active source document (its file name
// as the title), and the print options saved to PrintSettings.xml after Ok.
void PrintPreviewActionExecute(TMainForm *form);
void PrintSetupButtonClick(TMainForm *form);

} // namespace velmora::shell
