// SPDX-License-Identifier: MIT
// Sends each event to the chosen form; a form that has nothing to show for
// an event is not called.
#include "decode/form.h"
#include "decode/lost_names.h"

// Shows what the signature gives: a line in the records form only.
static void ShowSignature(OutputForm form)
{
	if (form == OutputForm::Records)
		RecordsSignature();
}

// Shows a file record: a line in the records form only; the other forms name
// the file with each message.
static void ShowFileRecord(OutputForm form, long long offset, std::string_view name)
{
	if (form == OutputForm::Records)
		RecordsFile(offset, name);
}

// Shows a message in the chosen form. The records form shows the records
// as they are, and so neither the unnumbered messages nor a summary line
// elsewhere than among them; SARIF and the workflow commands keep summary
// lines apart from the results.
static void ShowMessage(OutputForm form, const ShownMessage &message)
{
	bool summary = IsSummary(message);
	switch (form) {
	case OutputForm::Lines:
		LinesMessage(message);
		break;
	case OutputForm::Json:
		JsonMessage(message);
		break;
	case OutputForm::Records:
		if (!message.Unnumbered)
			RecordsMessage(message);
		break;
	case OutputForm::Sarif:
		if (summary)
			SarifSummary(message);
		else
			SarifMessage(message);
		break;
	case OutputForm::Github:
		if (summary)
			GithubSummary(message);
		else
			GithubMessage(message);
		break;
	}
}

// Keeps a message's level, the same in every form, and shows it unless it is
// left out.
static void Show(const ShownMessage &message, void *context)
{
	Decoding &decoding = *static_cast<Decoding *>(context);
	if (!decoding.AnyMessage || message.Level > decoding.Highest)
		decoding.Highest = message.Level;
	decoding.AnyMessage = true;
	if (!message.NoFile)
		WatchName(message.File);
	if (decoding.NoSummary && IsSummary(message) && decoding.Form != OutputForm::Records)
		return;
	ShowMessage(decoding.Form, message);
}

void BeginDecoding(Decoding &decoding, OutputForm form, bool noSummary)
{
	decoding.Form = form;
	decoding.NoSummary = noSummary;
	decoding.AnyMessage = false;
	decoding.Highest = Level::Note;
	StartUnnumbered(decoding.Unnumbered);
	StartWatchingNames(form != OutputForm::Records);
	if (form == OutputForm::Sarif)
		SarifBegin();
}

void DecodeRecord(Decoding &decoding, const StreamRecord &record)
{
	MessagesOfRecord(decoding.Unnumbered, record, Show, &decoding);
	if (record.Kind == RecordKind::Signature)
		ShowSignature(decoding.Form);
	else if (record.Kind == RecordKind::File)
		ShowFileRecord(decoding.Form, record.Offset, record.File);
}

void DecodeWords(Decoding &decoding, std::string_view words)
{
	MessagesOfWords(decoding.Unnumbered, words, Show, &decoding);
}

void EndDecoding(Decoding &decoding, const StreamEnd &end)
{
	MessagesAtEnd(decoding.Unnumbered, end, Show, &decoding);
	switch (decoding.Form) {
	case OutputForm::Records:
		RecordsEnd(end);
		break;
	case OutputForm::Sarif:
		SarifEnd(end);
		break;
	case OutputForm::Github:
		GithubEnd(end);
		break;
	case OutputForm::Lines:
	case OutputForm::Json:
		break;
	}
}
