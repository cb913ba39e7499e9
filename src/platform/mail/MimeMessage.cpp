/*
 * Builds outgoing mail as CRLF text and takes received mail apart, with GMime doing the encoding
 * and parsing. parseMail works on bytes in memory and decodes the attachments at once; MailFile
 * reads from a file, remembers the attachment parts and decodes one when it is saved. Both get
 * headers from readHeaders and pass each part to readPart, which picks out the texts and hands
 * attachments to the caller's callback. GMime objects are reference counted: what is created here
 * is released here once its new holder has taken a reference of its own.
 */
#include "platform/mail/MimeMessage.h"

#include "core/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringEncoder>
#include <fcntl.h>
#include <unistd.h>

// GLib names a struct member "signals", which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")

namespace mdr::mail {

namespace {
void ensureInit() {
  // The static local runs g_mime_init once, however often the entry points call this, and before
  // they create any GMime object.
  static bool done = [] {
    g_mime_init();
    return true;
  }();
  (void)done;
}

QByteArray toCrlf(QByteArray bytes) {
  // All line ends become \n first; replacing \n straight away would turn an existing \r\n into
  // \r\r\n.
  bytes.replace("\r\n", "\n");
  bytes.replace('\n', "\r\n");
  return bytes;
}

// The bytes are copied into the stream, so the caller's array may go. The encoding here says the
// bytes are not encoded yet; the one for sending is set on the part.
GMimeDataWrapper *wrapperFor(const QByteArray &bytes) {
  GMimeStream *stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
  GMimeDataWrapper *w = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
  g_object_unref(stream);
  return w;
}

QByteArray partContent(GMimePart *part) {
  GMimeDataWrapper *w = g_mime_part_get_content(part);
  if (!w) {
    return QByteArray();
  }
  GMimeStream *mem = g_mime_stream_mem_new();
  // Writing the wrapper out undoes the transfer encoding, such as base64. The result must be
  // copied before the stream is released, as the byte array belongs to it.
  g_mime_data_wrapper_write_to_stream(w, mem);
  GByteArray *ba = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
  QByteArray out(reinterpret_cast<const char *>(ba->data), qsizetype(ba->len));
  g_object_unref(mem);
  return out;
}

void readAddresses(InternetAddressList *list, QList<MailAddress> &out) {
  if (!list) {
    return;
  }
  for (int i = 0; i < internet_address_list_length(list); ++i) {
    InternetAddress *a = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
      out.append({QString::fromUtf8(internet_address_get_name(a)),
                  QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)))});
    } else if (INTERNET_ADDRESS_IS_GROUP(a)) {
      readAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(a)), out);
    }
  }
}

// What a part of a message is to its reader: an attachment (a forwarded
// message too, which travels as an attachment of its own), or one of the
// message's texts. `attachment` gets the part, its file name and type.
template <typename Attachment>
void readPart(GMimeObject *part, ParsedMail &out, const Attachment &attachment) {
  // A forwarded message is not a GMimePart and would be dropped by the next test. One without an
  // inner message is not reported, so the callbacks can rely on having it.
  if (GMIME_IS_MESSAGE_PART(part)) {
    GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
    if (inner) {
      const char *subj = g_mime_message_get_subject(inner);
      attachment(part, QString::fromUtf8(subj ? subj : "message") + QStringLiteral(".eml"),
                 QStringLiteral("message/rfc822"));
    }
    return;
  }
  // Multipart containers carry no content of their own; the walk visits their children by itself.
  if (!GMIME_IS_PART(part)) {
    return;
  }
  GMimePart *p = GMIME_PART(part);
  GMimeContentType *ct = g_mime_object_get_content_type(part);
  char *mimeType = g_mime_content_type_get_mime_type(ct); // ours to free
  const QString type = QString::fromUtf8(mimeType).toLower();
  g_free(mimeType);
  const char *fn = g_mime_part_get_filename(p);
  // A text with a file name is an attachment even when marked inline, and so is an image without a
  // name, which is then called attachment. What passes is a nameless text part, so the cast below
  // holds.
  if (g_mime_part_is_attachment(p) || (fn && *fn) || !type.startsWith(QLatin1String("text/"))) {
    attachment(part, QString::fromUtf8(fn ? fn : "attachment"), type);
    return;
  }
  char *text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
  const QString t = QString::fromUtf8(text ? text : "");
  g_free(text);
  // The first non-empty text of each sort wins. Text types other than HTML, text/calendar for
  // example, go to bodyText when it is still empty.
  if (type == QLatin1String("text/html")) {
    if (out.htmlBody.isEmpty()) {
      out.htmlBody = t;
    }
  } else if (out.bodyText.isEmpty()) {
    out.bodyText = t;
  }
}

void collectParts(GMimeObject *, GMimeObject *part, gpointer ud) {
  auto *out = static_cast<ParsedMail *>(ud);
  readPart(part, *out, [out](GMimeObject *p, const QString &name, const QString &type) {
    QByteArray data;
    if (GMIME_IS_MESSAGE_PART(p)) {
      char *text = g_mime_object_to_string(
          GMIME_OBJECT(g_mime_message_part_get_message(GMIME_MESSAGE_PART(p))), nullptr);
      data = QByteArray(text);
      g_free(text);
    } else {
      data = partContent(GMIME_PART(p));
    }
    out->attachments.append({name, type, data});
  });
}

// The headers every reader of a message takes.
void readHeaders(GMimeMessage *msg, ParsedMail &out) {
  QList<MailAddress> from;
  readAddresses(g_mime_message_get_from(msg), from);
  if (!from.isEmpty()) {
    out.fromAddr = from.first().address;
    out.fromName = from.first().name;
  }
  readAddresses(g_mime_message_get_to(msg), out.to);
  readAddresses(g_mime_message_get_cc(msg), out.cc);
  const char *subject = g_mime_message_get_subject(msg);
  out.subject = QString::fromUtf8(subject ? subject : "");
  const char *mid = g_mime_message_get_message_id(msg);
  out.messageId = QString::fromUtf8(mid ? mid : "");
}
} // namespace

QString addressOfRecipient(const QString &text) {
  // The prefix goes before the brackets are looked for. Without a pair of brackets the whole
  // trimmed text is returned, address or not; isPlausibleAddress judges it.
  QString t = text.trimmed();
  if (t.startsWith(QLatin1String("SMTP:"), Qt::CaseInsensitive)) {
    t = t.mid(5).trimmed();
  }
  const int lt = t.lastIndexOf(QLatin1Char('<'));
  const int gt = t.lastIndexOf(QLatin1Char('>'));
  if (lt >= 0 && gt > lt) {
    t = t.mid(lt + 1, gt - lt - 1).trimmed();
  }
  return t;
}

bool isPlausibleAddress(const QString &address) {
  // The domain needs a dot and ASCII letters, digits or hyphens: localhost after the @ fails,
  // mail.example passes.
  static const QRegularExpression re(QStringLiteral("^[^@\\s<>()\\[\\],;:\"]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$"));
  return re.match(address).hasMatch();
}

// An empty result means failure: a message without all its attachments is not built. mail.bcc is
// not looked at, so the caller has to pass those addresses on itself.
QByteArray composeMail(const OutgoingMail &mail, QString *error) {
  ensureInit();
  GMimeMessage *msg = g_mime_message_new(TRUE);
  const QByteArray charset = mail.charset.isEmpty() ? QByteArray("UTF-8") : mail.charset.toLatin1();
  auto add = [&](GMimeAddressType kind, const MailAddress &a) {
    g_mime_message_add_mailbox(msg, kind, a.name.isEmpty() ? nullptr : a.name.toUtf8().constData(),
                               a.address.toUtf8().constData());
  };
  add(GMIME_ADDRESS_TYPE_FROM, mail.from);
  if (!mail.replyTo.isEmpty()) {
    add(GMIME_ADDRESS_TYPE_REPLY_TO, {QString(), mail.replyTo});
  }
  for (const auto &a : mail.to) {
    add(GMIME_ADDRESS_TYPE_TO, a);
  }
  for (const auto &a : mail.cc) {
    add(GMIME_ADDRESS_TYPE_CC, a);
  }
  g_mime_message_set_subject(msg, mail.subject.toUtf8().constData(), charset.constData());
  GDateTime *date = g_date_time_new_from_unix_local(rt::clock().now().toSecsSinceEpoch());
  g_mime_message_set_date(msg, date);
  g_date_time_unref(date);
  const QString domain = mail.from.address.section(QLatin1Char('@'), 1).isEmpty()
                             ? QStringLiteral("localhost")
                             : mail.from.address.section(QLatin1Char('@'), 1);
  // A given id is used as it is. Otherwise 64 random bits and the time in milliseconds, both in
  // base 36, keep ids apart, followed by the sender's domain.
  const QString id = !mail.messageId.isEmpty()
                         ? mail.messageId
                         : QString::number(QRandomGenerator::global()->generate64(), 36) + QLatin1Char('.') +
                               QString::number(rt::clock().now().toMSecsSinceEpoch(), 36) + QLatin1Char('@') + domain;
  g_mime_message_set_message_id(msg, id.toUtf8().constData());
  // Priority 1 is written as 1, the highest, and 2 as 5, the lowest; other values add no header.
  if (mail.priority == 1) {
    g_mime_object_set_header(GMIME_OBJECT(msg), "X-Priority", "1", nullptr);
  } else if (mail.priority == 2) {
    g_mime_object_set_header(GMIME_OBJECT(msg), "X-Priority", "5", nullptr);
  }

  // The text in the asked character set when it holds every character.
  QByteArray textBytes;
  QByteArray usedCharset = charset;
  {
    QStringEncoder enc(charset.constData());
    if (enc.isValid()) {
      textBytes = enc.encode(mail.body);
      // A euro sign in an ISO-8859-1 mail sets the error, and the whole body goes out as UTF-8
      // with the charset changed to match. An unknown charset name ends the same way.
      if (enc.hasError()) {
        textBytes.clear();
      }
    }
    if (textBytes.isEmpty() && !mail.body.isEmpty()) {
      textBytes = mail.body.toUtf8();
      usedCharset = "UTF-8";
    }
  }
  GMimeTextPart *text = g_mime_text_part_new_with_subtype(mail.html ? "html" : "plain");
  GMimeDataWrapper *tw = wrapperFor(textBytes);
  g_mime_part_set_content(GMIME_PART(text), tw);
  g_object_unref(tw);
  g_mime_text_part_set_charset(text, usedCharset.constData());
  g_mime_part_set_content_encoding(GMIME_PART(text), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);

  // top carries the one reference that is released after the message has taken its own: the text
  // part alone, or the multipart that then holds it.
  GMimeObject *top = GMIME_OBJECT(text);
  if (!mail.attachments.isEmpty()) {
    GMimeMultipart *mixed = g_mime_multipart_new_with_subtype("mixed");
    g_mime_multipart_add(mixed, GMIME_OBJECT(text));
    g_object_unref(text);
    QMimeDatabase types;
    for (const QString &path : mail.attachments) {
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly)) {
        if (error) {
          *error = QStringLiteral("Cannot read the attachment ") + path;
        }
        g_object_unref(mixed);
        g_object_unref(msg);
        return QByteArray();
      }
      const QByteArray data = f.readAll();
      // The type comes from the file name alone; an unknown extension gives
      // application/octet-stream, cut at the slash into application and octet-stream.
      const QString mime = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
      const QByteArray mt = mime.section(QLatin1Char('/'), 0, 0).toLatin1();
      const QByteArray st = mime.section(QLatin1Char('/'), 1).toLatin1();
      GMimePart *att = g_mime_part_new_with_type(mt.constData(), st.constData());
      GMimeDataWrapper *aw = wrapperFor(data);
      g_mime_part_set_content(att, aw);
      g_object_unref(aw);
      g_mime_object_set_disposition(GMIME_OBJECT(att), "attachment");
      g_mime_part_set_filename(att, QFileInfo(path).fileName().toUtf8().constData());
      g_mime_part_set_content_encoding(att, GMIME_CONTENT_ENCODING_BASE64);
      g_mime_multipart_add(mixed, GMIME_OBJECT(att));
      g_object_unref(att);
    }
    top = GMIME_OBJECT(mixed);
  }
  g_mime_message_set_mime_part(msg, top);
  g_object_unref(top);

  GMimeFormatOptions *fo = g_mime_format_options_new();
  g_mime_format_options_set_newline_format(fo, GMIME_NEWLINE_FORMAT_DOS);
  char *s = g_mime_object_to_string(GMIME_OBJECT(msg), fo);
  QByteArray out = toCrlf(QByteArray(s));
  g_free(s);
  g_mime_format_options_free(fo);
  g_object_unref(msg);
  return out;
}

bool parseMail(const QByteArray &raw, ParsedMail &out) {
  ensureInit();
  out = ParsedMail();
  out.raw = raw;
  GMimeStream *stream = g_mime_stream_mem_new_with_buffer(raw.constData(), size_t(raw.size()));
  GMimeParser *parser = g_mime_parser_new_with_stream(stream);
  g_object_unref(stream);
  GMimeMessage *msg = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  if (!msg) {
    return false;
  }
  readHeaders(msg, out);
  g_mime_message_foreach(msg, &collectParts, &out);
  g_object_unref(msg);
  return true;
}

// --- A message read from its file ---------------------------------------------

struct MailFile::Parts {
  GMimeMessage *message = nullptr;
  QList<GMimeObject *> attachments; // references of our own
  // Both lists run in step with attachments: the same index means the same part.
  QStringList names, types;
};

MailFile::MailFile() : m_parts(new Parts) {}

MailFile::~MailFile() {
  close();
  delete m_parts;
}

// The reset to an empty Parts drops the released pointers, so open and the destructor can call
// this again.
void MailFile::close() {
  for (GMimeObject *o : std::as_const(m_parts->attachments)) {
    g_object_unref(o);
  }
  if (m_parts->message) {
    g_object_unref(m_parts->message);
  }
  *m_parts = Parts();
  m_headers = ParsedMail();
}

bool MailFile::open(const QString &path) {
  ensureInit();
  close();
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  GMimeStream *stream = g_mime_stream_fs_new(fd); // closes the file with the stream
  GMimeParser *parser = g_mime_parser_new_with_stream(stream);
  // The parts' contents stay in the file; the parser keeps only where they are.
  g_mime_parser_set_persist_stream(parser, TRUE);
  // The file stays open through the message until close, since the attachment contents are read
  // from it later.
  g_object_unref(stream);
  GMimeMessage *msg = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  if (!msg) {
    return false;
  }
  m_parts->message = msg;
  readHeaders(msg, m_headers);
  // The walk passes on a single pointer, and the C callback needs a lambda that captures nothing,
  // so both targets travel in this struct.
  struct Walk {
    Parts *parts;
    ParsedMail *headers;
  } walk{m_parts, &m_headers};
  g_mime_message_foreach(
      msg,
      [](GMimeObject *, GMimeObject *part, gpointer ud) {
        auto *w = static_cast<Walk *>(ud);
        readPart(part, *w->headers, [w](GMimeObject *p, const QString &name, const QString &type) {
          // The extra reference is given back in close.
          g_object_ref(p);
          w->parts->attachments << p;
          w->parts->names << name;
          w->parts->types << type;
          w->headers->attachments.append({name, type, QByteArray()});
        });
      },
      &walk);
  return true;
}

int MailFile::attachmentCount() const {
  return int(m_parts->attachments.size());
}

QString MailFile::attachmentName(int n) const {
  // n counts from 1; 0 or a number past the end gives an empty name.
  return m_parts->names.value(n - 1);
}

bool MailFile::saveAttachment(int n, const QString &path) const {
  if (n < 1 || n > m_parts->attachments.size()) {
    return false;
  }
  GMimeObject *part = m_parts->attachments[n - 1];
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  GMimeStream *out = g_mime_stream_fs_new(fd);
  bool ok = true;
  // A forwarded message is written whole as mail source. A part without content leaves ok true and
  // gives an empty file.
  if (GMIME_IS_MESSAGE_PART(part)) {
    GMimeMessage *inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
    ok = inner && g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, out) >= 0;
  } else if (GMimeDataWrapper *w = g_mime_part_get_content(GMIME_PART(part))) {
    // Decoded as it is copied: the content is never held whole.
    ok = g_mime_data_wrapper_write_to_stream(w, out) >= 0;
  }
  // The calls stand before && ok so that they run after an earlier failure too. A full disk may
  // show only at this point, and the file is then removed.
  ok = g_mime_stream_flush(out) == 0 && ok;
  ok = g_mime_stream_close(out) == 0 && ok;
  g_object_unref(out);
  if (!ok) {
    QFile::remove(path);
  }
  return ok;
}

} // namespace mdr::mail
