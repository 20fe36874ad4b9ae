// SPDX-License-Identifier: MIT
// The stream read byte by byte from the whole input: a record kind, its
// fields, its zero byte, in a loop that stops at the first byte that breaks
// the rules.
#include "stream_model.h"

// "Runtime error NNN at SSSS:OOOO." CR LF, with decimal N and hexadecimal S, O.
static bool IsReport(const unsigned char *p)
{
	static const char Shape[] = "Runtime error ddd at hhhh:hhhh.\r\n";
	for (size_t k = 0; k < ReportLength; ++k) {
		unsigned char c = p[k];
		bool digit = c >= '0' && c <= '9';
		bool ok = Shape[k] == 'd'   ? digit
		          : Shape[k] == 'h' ? digit || (c >= 'A' && c <= 'F')
		                            : c == static_cast<unsigned char>(Shape[k]);
		if (!ok)
			return false;
	}
	return true;
}

// The messages every form shows: each message record's, and a message of the
// decoder's for each file record that no message follows, before the record
// after it, or at the end of a stream that ends well.
static void ModelShown(Model &model)
{
	const ModelRecord *pending = nullptr;
	for (const ModelRecord &r : model.Records) {
		if (r.Kind == RecordKind::Message) {
			model.Shown.push_back(r);
			pending = nullptr;
			continue;
		}
		if (pending != nullptr && r.Kind == RecordKind::File)
			model.Shown.push_back(
			    {RecordKind::File, pending->Offset, pending->File, 0, 0, UnnumberedText, true});
		pending = r.Kind == RecordKind::File ? &r : nullptr;
	}
	if (pending != nullptr && model.End == StreamEndKind::Complete)
		model.Shown.push_back(
		    {RecordKind::File, pending->Offset, pending->File, 0, 0, UnnumberedText, true});
}

// A stream whose last bytes are the filter's failure report was cut short by
// the filter, whatever broke before the report (a piece whose write failed
// leaves a gap); any other fault breaks it.
Model ReadModel(const unsigned char *data, size_t size)
{
	static const unsigned char Signature[SignatureLength] = {'B', 'I', '#', 'P', 'I',
	                                                         'P', '#', 'O', 'K', 0};
	Model model;
	std::string_view bytes(reinterpret_cast<const char *>(data), size);
	size_t fault = 0;
	while (fault < SignatureLength && fault < size && data[fault] == Signature[fault])
		++fault;
	if (fault == SignatureLength) {
		model.Records.push_back({RecordKind::Signature, 0, {}, 0, 0, {}});
		std::string_view file;
		size_t i = SignatureLength;
		for (;;) {
			size_t at = i;
			if (i == size) {
				fault = i;
				break;
			}
			unsigned char kind = data[i++];
			if (kind == 0x7F && i == size) {
				model.End = StreamEndKind::Complete;
				model.Offset = static_cast<long long>(at);
				ModelShown(model);
				return model;
			}
			if (kind != 0x00 && kind != 0x01) {
				fault = kind == 0x7F ? i : at;
				break;
			}
			unsigned line = 0, column = 0;
			if (kind == 0x01) {
				if (size - i < 4) {
					fault = size;
					break;
				}
				line = data[i] | data[i + 1] << 8;
				column = data[i + 2] | data[i + 3] << 8;
				i += 4;
			}
			size_t zero = bytes.find('\0', i);
			size_t length = (zero == std::string_view::npos ? size : zero) - i;
			if (length > MaxTextLength) {
				fault = i;
				break;
			}
			if (zero == std::string_view::npos) {
				fault = size;
				break;
			}
			std::string_view text = bytes.substr(i, length);
			i = zero + 1;
			if (kind == 0x00) {
				file = text;
				model.Records.push_back(
				    {RecordKind::File, static_cast<long long>(at), file, 0, 0, {}});
			} else {
				model.Records.push_back({RecordKind::Message, static_cast<long long>(at),
				                         file, line, column, text});
				++model.Messages;
			}
		}
	}
	// The reader looks for the report only so far past the fault.
	bool nearTheEnd = static_cast<long long>(size - fault) <= ReportLookAhead;
	if (nearTheEnd && size >= ReportLength && IsReport(data + size - ReportLength)) {
		model.End = StreamEndKind::FilterStopped;
		model.Report = std::string(bytes.substr(size - ReportLength, ReportLength - 2));
	} else {
		model.End = StreamEndKind::Broken;
		model.Offset = static_cast<long long>(fault);
	}
	ModelShown(model);
	return model;
}
