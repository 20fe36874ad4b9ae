// Sends each event to the chosen form; a form that has nothing to show for
// an event is not called.
#include "decode/form.h"

void BeginForm(OutputForm form)
{
	switch (form) {
	case OutputForm::Lines:
	case OutputForm::Json:
	case OutputForm::Records:
		break;
	}
}

void ShowSignature(OutputForm form)
{
	switch (form) {
	case OutputForm::Records:
		RecordsSignature();
		break;
	case OutputForm::Lines:
	case OutputForm::Json:
		break;
	}
}

void ShowFileRecord(OutputForm form, long long offset, std::string_view name)
{
	switch (form) {
	case OutputForm::Records:
		RecordsFile(offset, name);
		break;
	case OutputForm::Lines:
	case OutputForm::Json:
		break;
	}
}

void ShowMessage(OutputForm form, const ShownMessage &message)
{
	switch (form) {
	case OutputForm::Lines:
		LinesMessage(message);
		break;
	case OutputForm::Json:
		JsonMessage(message);
		break;
	case OutputForm::Records:
		RecordsMessage(message);
		break;
	}
}

void EndForm(OutputForm form, const StreamEnd &end)
{
	switch (form) {
	case OutputForm::Records:
		RecordsEnd(end);
		break;
	case OutputForm::Lines:
	case OutputForm::Json:
		break;
	}
}
