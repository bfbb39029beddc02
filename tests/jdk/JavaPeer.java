// The JDK side of the differential test: reads the corpus that the C++ test
// writes (one case a line: id, family, locale, then the family's fields, tab
// separated, escaped) and writes one line per case: id, tab, the JDK's answer
// in the same escaped form. Run as a single-file program:
//   java JavaPeer.java <corpus> <results>
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.math.BigDecimal;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.text.DecimalFormat;
import java.text.MessageFormat;
import java.text.ParseException;
import java.text.SimpleDateFormat;
import java.util.ArrayList;
import java.util.Date;
import java.util.List;
import java.util.Locale;
import java.util.Properties;
import java.util.TreeMap;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.regex.PatternSyntaxException;

public class JavaPeer {
    public static void main(String[] args) throws IOException {
        List<String> out = new ArrayList<>();
        for (String line : Files.readAllLines(Path.of(args[0]), StandardCharsets.UTF_8)) {
            if (line.isEmpty()) continue;
            String[] raw = line.split("\t", -1);
            String[] f = new String[raw.length];
            for (int i = 0; i < raw.length; i++) f[i] = unescape(raw[i]);
            String answer;
            try {
                if (!f[2].isEmpty()) Locale.setDefault(Locale.forLanguageTag(f[2].replace('_', '-')));
                answer = run(f[1], f);
            } catch (RuntimeException e) {
                answer = "unexpected " + e;
            }
            out.add(escape(f[0]) + "\t" + escape(answer));
        }
        Files.write(Path.of(args[1]), out, StandardCharsets.UTF_8);
    }

    static String run(String family, String[] f) {
        switch (family) {
            case "regex.matches": return regex(f, (m, text) -> String.valueOf(m.matches()));
            case "regex.find": return regex(f, JavaPeer::finds);
            case "regex.replaceAll": return replace(f, true);
            case "regex.replaceFirst": return replace(f, false);
            case "regex.split": return regex(f, (m, text) -> join(m.pattern().split(text)));
            case "number.format": return numberFormat(f[3], f[4], f[5]);
            case "number.parse": return numberParse(f[3], f[4]);
            case "date.format": return dateFormat(f[3], Long.parseLong(f[4]));
            case "date.parse": return dateParse(f[3], f[4]);
            case "props.plain": return properties(f[3], false);
            case "props.xml": return properties(f[3], true);
            case "msg.format": return message(f);
            default: throw new IllegalStateException("unknown family " + family);
        }
    }

    // ---- regular expressions: fields pattern, flags, text[, replacement] ----

    interface MatcherAnswer {
        String answer(Matcher m, String text);
    }

    static int flags(String letters) {
        int flags = 0;
        for (char c : letters.toCharArray()) {
            switch (c) {
                case 'i': flags |= Pattern.CASE_INSENSITIVE; break;
                case 'm': flags |= Pattern.MULTILINE; break;
                case 's': flags |= Pattern.DOTALL; break;
                case 'x': flags |= Pattern.COMMENTS; break;
                case 'l': flags |= Pattern.LITERAL; break;
                default: break;
            }
        }
        return flags;
    }

    static String regex(String[] f, MatcherAnswer answer) {
        Pattern p;
        try {
            p = Pattern.compile(f[3], flags(f[4]));
        } catch (PatternSyntaxException e) {
            return "syntax";
        }
        return answer.answer(p.matcher(f[5]), f[5]);
    }

    // Each match as start-end in code points, then its groups.
    static String finds(Matcher m, String text) {
        StringBuilder sb = new StringBuilder();
        while (m.find()) {
            if (sb.length() > 0) sb.append(" ; ");
            sb.append(text.codePointCount(0, m.start())).append('-').append(text.codePointCount(0, m.end()));
            for (int g = 1; g <= m.groupCount(); g++) {
                String group = m.group(g);
                sb.append(", ").append(group == null ? "~" : "'" + group + "'");
            }
        }
        return sb.length() == 0 ? "none" : sb.toString();
    }

    static String replace(String[] f, boolean all) {
        return regex(f, (m, text) -> {
            try {
                return all ? m.replaceAll(f[6]) : m.replaceFirst(f[6]);
            } catch (IllegalArgumentException | IndexOutOfBoundsException e) {
                return "template";
            }
        });
    }

    static String join(String[] pieces) {
        StringBuilder sb = new StringBuilder();
        for (String piece : pieces) {
            if (sb.length() > 0) sb.append(',');
            sb.append('\'').append(piece).append('\'');
        }
        return "[" + sb + "]";
    }

    // ---- numbers: fields pattern, kind (d, l, bd), value / pattern, text ----

    static String numberFormat(String pattern, String kind, String value) {
        DecimalFormat format;
        try {
            format = new DecimalFormat(pattern);
        } catch (IllegalArgumentException e) {
            return "invalid";
        }
        switch (kind) {
            case "d": return format.format(Double.parseDouble(value));
            case "l": return format.format(Long.parseLong(value));
            case "bd": return format.format(new BigDecimal(value));
            default: throw new IllegalStateException("unknown kind " + kind);
        }
    }

    static String numberParse(String pattern, String text) {
        DecimalFormat format;
        try {
            format = new DecimalFormat(pattern);
        } catch (IllegalArgumentException e) {
            return "invalid";
        }
        try {
            Number n = format.parse(text);
            return n instanceof Long ? "L:" + n : "D:" + n;
        } catch (ParseException e) {
            return "error@" + e.getErrorOffset();
        }
    }

    // ---- dates: fields pattern, milliseconds / pattern, text ----

    static String dateFormat(String pattern, long millis) {
        try {
            return new SimpleDateFormat(pattern).format(new Date(millis));
        } catch (IllegalArgumentException e) {
            return "invalid";
        }
    }

    static String dateParse(String pattern, String text) {
        SimpleDateFormat format;
        try {
            format = new SimpleDateFormat(pattern);
        } catch (IllegalArgumentException e) {
            return "invalid";
        }
        try {
            return String.valueOf(format.parse(text).getTime());
        } catch (ParseException e) {
            return "error@" + e.getErrorOffset();
        }
    }

    // ---- properties: field text (plain: ISO 8859-1 bytes; XML: UTF-8 bytes) ----

    static String properties(String text, boolean xml) {
        Properties p = new Properties();
        try {
            if (xml) {
                p.loadFromXML(new ByteArrayInputStream(text.getBytes(StandardCharsets.UTF_8)));
            } else {
                p.load(new ByteArrayInputStream(text.getBytes(StandardCharsets.ISO_8859_1)));
            }
        } catch (IOException | IllegalArgumentException e) {
            return "error";
        }
        StringBuilder sb = new StringBuilder();
        for (var e : new TreeMap<>(p).entrySet()) {
            if (sb.length() > 0) sb.append(" | ");
            sb.append(e.getKey()).append('=').append(e.getValue());
        }
        return "{" + sb + "}";
    }

    // ---- messages: fields pattern, then arguments s:text l:long d:double b:bool t:millis n ----

    static String message(String[] f) {
        Object[] arguments = new Object[f.length - 4];
        for (int i = 4; i < f.length; i++) {
            String a = f[i];
            String v = a.length() > 2 ? a.substring(2) : "";
            switch (a.charAt(0)) {
                case 's': arguments[i - 4] = v; break;
                case 'l': arguments[i - 4] = Long.parseLong(v); break;
                case 'd': arguments[i - 4] = Double.parseDouble(v); break;
                case 'b': arguments[i - 4] = Boolean.parseBoolean(v); break;
                case 't': arguments[i - 4] = new Date(Long.parseLong(v)); break;
                case 'n': arguments[i - 4] = null; break;
                default: throw new IllegalStateException("unknown argument " + a);
            }
        }
        try {
            return MessageFormat.format(f[3], arguments);
        } catch (IllegalArgumentException e) {
            return "invalid";
        }
    }

    // ---- field escapes: \\ \t \n \r and \\uXXXX for other controls and lone surrogates ----

    static String escape(String s) {
        StringBuilder sb = new StringBuilder();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            boolean lone = Character.isSurrogate(c)
                    && !(Character.isHighSurrogate(c) && i + 1 < s.length() && Character.isLowSurrogate(s.charAt(i + 1)))
                    && !(Character.isLowSurrogate(c) && i > 0 && Character.isHighSurrogate(s.charAt(i - 1)));
            if (c == '\\') sb.append("\\\\");
            else if (c == '\t') sb.append("\\t");
            else if (c == '\n') sb.append("\\n");
            else if (c == '\r') sb.append("\\r");
            else if (c < 0x20 || c == 0x7F || lone) sb.append(String.format("\\u%04X", (int) c));
            else sb.append(c);
        }
        return sb.toString();
    }

    static String unescape(String s) {
        StringBuilder sb = new StringBuilder();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c != '\\' || i + 1 == s.length()) {
                sb.append(c);
                continue;
            }
            char n = s.charAt(++i);
            switch (n) {
                case 't': sb.append('\t'); break;
                case 'n': sb.append('\n'); break;
                case 'r': sb.append('\r'); break;
                case 'u':
                    sb.append((char) Integer.parseInt(s.substring(i + 1, i + 5), 16));
                    i += 4;
                    break;
                default: sb.append(n);
            }
        }
        return sb.toString();
    }
}
