Dim a(3), s
For i = 0 To 3: a(i) = i * 2: Next
For Each v In a: s = s & v & ",": Next
Sub Main()
  Var("R") = Mid(s, 2, 3) & UBound(a)
End Sub
