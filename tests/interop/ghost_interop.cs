// An independent reader and writer of ghost files: the platform's own
// BinaryFormatter on the same record classes.
//   read DIR    checks every DIR/*.expect against the ghost file beside it
//   write DIR   writes ghost files with their .expect descriptions
//   bench N DIR times N body frames through BinaryFormatter, one round per
//               "round" line on standard input
// A .expect file: "<class> <count>", then per frame
// "<time> <Type> <position> <rotation>" with floats as hex bit patterns,
// "-" for null, strings as "s:" and hex UTF-8, components joined by ",".
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable] public class WB_Vector3 { public float x, y, z; }
[Serializable] public class WB1_Vector3 { public float x, y, z; }
[Serializable] public class WB_Quaternion { public float w, x, y, z; }
[Serializable] public class WB1_Quaternion { public float w, x, y, z; }

[Serializable]
public class GhostShot {
  public float timeMark;
  public string Type;
  public WB_Vector3 _posMark;
  public WB_Quaternion _rotMark;
}

[Serializable]
public class GhostShot1 {
  public float timeMark1;
  public WB1_Vector3 _posMark1;
  public WB1_Quaternion _rotMark1;
}

// Files from another build name another library; bind by class name.
sealed class GhostBinder : SerializationBinder {
  public override Type BindToType(string assemblyName, string typeName) {
    if (typeName.StartsWith("System.Collections.Generic.List`1[[GhostShot1,")) return typeof(List<GhostShot1>);
    if (typeName.StartsWith("System.Collections.Generic.List`1[[GhostShot,")) return typeof(List<GhostShot>);
    switch (typeName) {
      case "GhostShot": return typeof(GhostShot);
      case "GhostShot1": return typeof(GhostShot1);
      case "GhostShot[]": return typeof(GhostShot[]);
      case "GhostShot1[]": return typeof(GhostShot1[]);
      case "WB_Vector3": return typeof(WB_Vector3);
      case "WB1_Vector3": return typeof(WB1_Vector3);
      case "WB_Quaternion": return typeof(WB_Quaternion);
      case "WB1_Quaternion": return typeof(WB1_Quaternion);
    }
    return null;
  }
}

static class Text {
  public static string F(float f) { return BitConverter.ToUInt32(BitConverter.GetBytes(f), 0).ToString("x8"); }
  public static string S(string s) {
    if (s == null) return "-";
    return "s:" + string.Concat(Encoding.UTF8.GetBytes(s).Select(b => b.ToString("x2")));
  }
  public static string V(float x, float y, float z) { return F(x) + "," + F(y) + "," + F(z); }
  public static string Q(float w, float x, float y, float z) { return F(w) + "," + F(x) + "," + F(y) + "," + F(z); }
  public static string Line(GhostShot s) {
    return F(s.timeMark) + " " + S(s.Type) + " " +
           (s._posMark == null ? "-" : V(s._posMark.x, s._posMark.y, s._posMark.z)) + " " +
           (s._rotMark == null ? "-" : Q(s._rotMark.w, s._rotMark.x, s._rotMark.y, s._rotMark.z));
  }
  public static string Line(GhostShot1 s) {
    return F(s.timeMark1) + " - " +
           (s._posMark1 == null ? "-" : V(s._posMark1.x, s._posMark1.y, s._posMark1.z)) + " " +
           (s._rotMark1 == null ? "-" : Q(s._rotMark1.w, s._rotMark1.x, s._rotMark1.y, s._rotMark1.z));
  }
}

static class Program {
  static BinaryFormatter Formatter() {
    var f = new BinaryFormatter();
    f.Binder = new GhostBinder();
    return f;
  }

  static List<string> Describe(object root) {
    var lines = new List<string>();
    var body = root as List<GhostShot>;
    var wheel = root as List<GhostShot1>;
    if (body != null) {
      lines.Add("GhostShot " + body.Count);
      lines.AddRange(body.Select(Text.Line));
    } else if (wheel != null) {
      lines.Add("GhostShot1 " + wheel.Count);
      lines.AddRange(wheel.Select(Text.Line));
    } else {
      lines.Add("root is " + (root == null ? "null" : root.GetType().FullName));
    }
    return lines;
  }

  static int Read(string dir) {
    int bad = 0, good = 0;
    foreach (var expectFile in Directory.GetFiles(dir, "*.expect").OrderBy(p => p)) {
      string file = expectFile.Substring(0, expectFile.Length - ".expect".Length);
      string[] expected = File.ReadAllLines(expectFile);
      List<string> actual;
      try {
        using (var s = File.OpenRead(file)) actual = Describe(Formatter().Deserialize(s));
      } catch (Exception e) {
        Console.WriteLine("FAIL " + Path.GetFileName(file) + ": " + e.GetType().Name + ": " + e.Message);
        ++bad;
        continue;
      }
      int n = Math.Max(expected.Length, actual.Count);
      bool same = true;
      for (int i = 0; i < n && same; ++i) {
        string e = i < expected.Length ? expected[i] : "<none>";
        string a = i < actual.Count ? actual[i] : "<none>";
        if (e != a) {
          Console.WriteLine("FAIL " + Path.GetFileName(file) + " line " + (i + 1) + ": expected '" + e + "' read '" + a + "'");
          same = false;
        }
      }
      if (same) { Console.WriteLine("OK " + Path.GetFileName(file) + " " + expected[0]); ++good; } else ++bad;
    }
    Console.WriteLine("read " + good + " ok, " + bad + " failed");
    return bad == 0 && good > 0 ? 0 : 1;
  }

  static GhostShot Body(int i) {
    var s = new GhostShot();
    s.timeMark = 16.6f * i + 0.1f;
    s._posMark = new WB_Vector3 { x = i, y = -0.5f * i, z = 1e-3f * i };
    s._rotMark = new WB_Quaternion { w = 0.25f, x = -i, y = 0.75f, z = i * 0.01f };
    return s;
  }

  static GhostShot1 Wheel(int i) {
    var s = new GhostShot1();
    s.timeMark1 = 1000 + i;
    s._posMark1 = new WB1_Vector3 { x = -i, y = 0.3f, z = i * i };
    s._rotMark1 = new WB1_Quaternion { w = 1, x = 0.5f * i, y = -0.125f, z = 2 };
    return s;
  }

  static void Save(string dir, string name, object list) {
    using (var s = File.Create(Path.Combine(dir, name))) Formatter().Serialize(s, list);
    File.WriteAllLines(Path.Combine(dir, name + ".expect"), Describe(list).ToArray());
  }

  static int Write(string dir) {
    Directory.CreateDirectory(dir);
    // Grown by Add: spare capacity of one null, a short run and a long run.
    foreach (int n in new[] { 0, 1, 3, 5, 700 }) {
      var body = new List<GhostShot>();
      for (int i = 0; i < n; ++i) body.Add(Body(i));
      Save(dir, "body" + n, body);
      var wheel = new List<GhostShot1>();
      for (int i = 0; i < n; ++i) wheel.Add(Wheel(i));
      Save(dir, "wheel" + n, wheel);
    }
    // Strings set, a shared string, null wrappers, a removed frame.
    var mixed = new List<GhostShot>(2000);
    for (int i = 0; i < 12; ++i) mixed.Add(Body(i));
    mixed[1].Type = "drift";
    mixed[2].Type = mixed[1].Type;
    mixed[3].Type = "ünïcode ✓";
    mixed[4]._posMark = null;
    mixed[5]._rotMark = null;
    mixed[6]._rotMark = mixed[7]._rotMark;
    mixed.RemoveAt(8);
    Save(dir, "mixed", mixed);
    Console.WriteLine("wrote " + Directory.GetFiles(dir, "*.expect").Length + " lists");
    return 0;
  }

  // One round per line read from standard input, its times on one line of
  // output, so the caller can time its own rounds in between (A B A B).
  static int Bench(int n, string dir) {
    var list = new List<GhostShot>(n);
    for (int i = 0; i < n; ++i) list.Add(Body(i));
    var f = Formatter();
    string path = Path.Combine(dir, "mono_bench");
    string line;
    while ((line = Console.ReadLine()) != null && line == "round") {
      var ms = new MemoryStream();
      var sw = Stopwatch.StartNew();
      f.Serialize(ms, list);
      double ser = sw.Elapsed.TotalMilliseconds;
      long size = ms.Length;
      ms.Position = 0;
      sw.Restart();
      var back = (List<GhostShot>)f.Deserialize(ms);
      double de = sw.Elapsed.TotalMilliseconds;
      if (back.Count != n) return 1;
      sw.Restart();
      using (var s = File.Create(path)) f.Serialize(s, list);
      double fileSer = sw.Elapsed.TotalMilliseconds;
      sw.Restart();
      using (var s = File.OpenRead(path)) back = (List<GhostShot>)f.Deserialize(s);
      double fileDe = sw.Elapsed.TotalMilliseconds;
      Console.WriteLine("mono frames=" + n + " bytes=" + size + " serialize_ms=" + ser.ToString("F3") +
                        " deserialize_ms=" + de.ToString("F3") + " file_serialize_ms=" + fileSer.ToString("F3") +
                        " file_deserialize_ms=" + fileDe.ToString("F3"));
      Console.Out.Flush();
    }
    File.Delete(path);
    return 0;
  }

  static int Main(string[] args) {
    System.Threading.Thread.CurrentThread.CurrentCulture = System.Globalization.CultureInfo.InvariantCulture;
    if (args.Length == 2 && args[0] == "read") return Read(args[1]);
    if (args.Length == 2 && args[0] == "write") return Write(args[1]);
    if (args.Length == 3 && args[0] == "bench") return Bench(int.Parse(args[1]), args[2]);
    Console.Error.WriteLine("usage: ghost_interop read DIR | write DIR | bench N DIR");
    return 2;
  }
}
