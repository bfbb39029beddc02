// Writes the table of the JDK's short zone names that the default date text
// uses (src/platform/JavaZoneNames.inc): for every zone the JDK knows, its
// name in standard and in daylight time as Date.toString() prints them
// (TimeZone.getDisplayName(daylight, SHORT, Locale.US)), sorted by zone.
//   java scripts/JavaZoneNames.java > src/platform/JavaZoneNames.inc
import java.util.Arrays;
import java.util.Locale;
import java.util.TimeZone;

public class JavaZoneNames {
    public static void main(String[] args) {
        StringBuilder out = new StringBuilder();
        out.append("// Made by scripts/JavaZoneNames.java with Java ")
           .append(System.getProperty("java.runtime.version")).append("; do not edit.\n");
        out.append("// zone, standard-time name, daylight-time name\n");
        String[] ids = TimeZone.getAvailableIDs();
        Arrays.sort(ids);
        for (String id : ids) {
            TimeZone zone = TimeZone.getTimeZone(id);
            out.append("{").append(quoted(id)).append(", ")
               .append(quoted(zone.getDisplayName(false, TimeZone.SHORT, Locale.US))).append(", ")
               .append(quoted(zone.getDisplayName(true, TimeZone.SHORT, Locale.US))).append("},\n");
        }
        System.out.print(out);
    }

    // A C++ string literal; anything beyond printable ASCII as UTF-8 escapes.
    static String quoted(String s) {
        StringBuilder q = new StringBuilder("\"");
        for (byte b : s.getBytes(java.nio.charset.StandardCharsets.UTF_8)) {
            int c = b & 0xFF;
            if (c == '"' || c == '\\') q.append('\\').append((char) c);
            else if (c >= 0x20 && c < 0x7F) q.append((char) c);
            else q.append(String.format("\\x%02X\"\"", c));
        }
        return q.append('"').toString();
    }
}
